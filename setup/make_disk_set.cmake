# Builds Pendrasil's disk set: cmake -P make_disk_set.cmake with
#   OUT        the folder that receives disk1/ and disk2/
#   SETUP_EXE  Pendrasil.exe
#   BITMAPS    the folder of the drawn setup bitmaps
#   MANIFEST   the program folder's manifest: a line per file, its path in the
#              folder (forward slashes), a tab, its built file
#   FOLDER     the laid-out program folder the files are taken from
#   MSCOMPRESS the compressor
# Every file of the manifest goes onto the disks in its order: the first half
# (rounded up) on disk 1, the rest on disk 2, each compressed (SZDD, by
# mscompress) under an 8.3 name ending in '_', and is installed at its path in
# the program folder; the folders they lie in are created first.
# Writes SETUP.INI (CR LF lines) onto disk 1.
cmake_minimum_required(VERSION 3.24)
foreach(v OUT SETUP_EXE BITMAPS MANIFEST FOLDER MSCOMPRESS)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "make_disk_set: ${v} is not set")
  endif()
endforeach()
file(STRINGS ${MANIFEST} manifest_lines)
set(FILES "")
foreach(line IN LISTS manifest_lines)
  string(REGEX REPLACE "\t.*$" "" path "${line}")
  if(path STREQUAL "" OR NOT EXISTS ${FOLDER}/${path})
    message(FATAL_ERROR "make_disk_set: '${path}' of ${MANIFEST} is not in ${FOLDER}")
  endif()
  list(APPEND FILES "${path}")
endforeach()
if(NOT FILES)
  message(FATAL_ERROR "make_disk_set: ${MANIFEST} lists no file")
endif()

set(d1 ${OUT}/disk1)
set(d2 ${OUT}/disk2)
file(REMOVE_RECURSE ${d1} ${d2})
file(MAKE_DIRECTORY ${d1} ${d2})

file(COPY ${SETUP_EXE} DESTINATION ${d1})
foreach(b TITLE.BMP BACK.BMP MSGBACK.BMP)
  file(COPY ${BITMAPS}/${b} DESTINATION ${d1})
endforeach()

set(nl "\r\n")
# Compresses `src` onto disk folder `disk` under its 8.3 name; sets `out_name`.
# Two files whose names begin alike ("KelvarionGraphics.dll", "KelvarionFX.dll")
# are told apart on one disk by a number in the stem ("KELVAR~1.DL_").
function(put_compressed src disk out_name)
  get_filename_component(stem ${src} NAME_WE)
  get_filename_component(ext ${src} LAST_EXT)
  string(TOUPPER "${stem}" stem)
  string(TOUPPER "${ext}" ext)
  string(SUBSTRING "${ext}" 0 3 ext)   # ".EX" of ".EXE"
  string(SUBSTRING "${stem}" 0 8 short)
  set(name "${short}${ext}_")
  set(n 0)
  while(EXISTS ${disk}/${name})
    math(EXPR n "${n} + 1")
    string(LENGTH "~${n}" tail)
    math(EXPR keep "8 - ${tail}")
    string(SUBSTRING "${stem}" 0 ${keep} short)
    set(name "${short}~${n}${ext}_")
  endwhile()
  get_filename_component(plain ${src} NAME)
  file(COPY ${src} DESTINATION ${disk}/work)
  execute_process(COMMAND ${MSCOMPRESS} ${disk}/work/${plain} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${disk}/work/${plain}_)
    message(FATAL_ERROR "make_disk_set: mscompress failed on ${src}")
  endif()
  file(RENAME ${disk}/work/${plain}_ ${disk}/${name})
  file(REMOVE_RECURSE ${disk}/work)
  set(${out_name} ${name} PARENT_SCOPE)
endfunction()

list(LENGTH FILES count)
math(EXPR first_disk_count "(${count} + 1) / 2")
# The native plug-in list comes first, plain, copied only when the program
# folder has none yet, so that a user's own list is kept on a second install.
file(WRITE ${d1}/KELVFXNA.INI "; Native plug-ins of Ostrevan${nl}")
set(sources "1>KELVFXNA.INI${nl}")
set(destinations "Native_PlugIns\\KelvarionFX_Native.ini${nl}")
# The sub-folders: the plug-in folders and every folder a file lies in, each
# parent before its child.
set(sub_directories Native_PlugIns VST_PlugIns)
set(index 0)
foreach(f IN LISTS FILES)
  if(index LESS first_disk_count)
    set(disk 1)
  else()
    set(disk 2)
  endif()
  put_compressed(${FOLDER}/${f} ${OUT}/disk${disk} name)
  string(REPLACE "/" "\\" dest "${f}")
  string(APPEND sources "${disk} ${name}${nl}")
  string(APPEND destinations "${dest}${nl}")
  math(EXPR index "${index} + 1")
  string(REPLACE "/" ";" parts "${f}")
  list(POP_BACK parts)
  set(dir "")
  foreach(part IN LISTS parts)
    if(dir STREQUAL "")
      set(dir "${part}")
    else()
      set(dir "${dir}\\${part}")
    endif()
    if(NOT dir IN_LIST sub_directories)
      list(APPEND sub_directories "${dir}")
    endif()
  endforeach()
endforeach()
# Pendrasil reads nine sub-folders at most.
list(LENGTH sub_directories sub_count)
if(sub_count GREATER 9)
  message(FATAL_ERROR "make_disk_set: ${sub_count} sub-folders, and the setup creates nine at most: ${sub_directories}")
endif()
list(JOIN sub_directories "${nl}" sub_lines)


# A note for the Windows folder (plain, disk 1) and one for the system folder
# (compressed, disk 2).
file(WRITE ${d1}/OSTREVAN.TXT "Ostrevan was installed by Pendrasil.${nl}")
# (plain/ keeps the uncompressed original beside the disks.)
file(REMOVE_RECURSE ${OUT}/plain)
file(WRITE ${OUT}/plain/OSTRVNSY.TXT "Ostrevan: multitrack recording and mixing.${nl}")
# The Windows and system folders get a file under the name it has on the
# disk, so a compressed one keeps its plain name there.
put_compressed(${OUT}/plain/OSTRVNSY.TXT ${d2} compressed)
file(RENAME ${d2}/${compressed} ${d2}/OSTRVNSY.TXT)
set(sysname OSTRVNSY.TXT)

file(WRITE ${d1}/SETUP.INI
"; Pendrasil script of the Ostrevan disk set${nl}"
"[TITLE_BITMAP]${nl}TITLE.BMP${nl}${nl}"
"[BACKGROUND_BITMAP]${nl}BACK.BMP${nl}${nl}"
"[MSG_BACKGROUND_BITMAP]${nl}MSGBACK.BMP${nl}${nl}"
"[INSTALL_NEW_TEXT]${nl}"
"\"Welcome to Ostrevan.\"${nl}\"\"${nl}\"\"${nl}"
"\"This program installs Ostrevan, the multitrack recorder and mixer, onto your hard disk.\"${nl}"
"\"\"${nl}\"\"${nl}\"Choose Install to go on, or Cancel to leave.\"${nl}${nl}"
"[PATH_TEXT]${nl}"
"\"Ostrevan will be installed in the folder below.\"${nl}\"\"${nl}"
"\"Type another folder to install it elsewhere, then choose OK.\"${nl}${nl}"
"[GROUP_TEXT]${nl}"
"\"The program items will be placed in the Program Manager group below.\"${nl}\"\"${nl}"
"\"Type another name to use another group, then choose OK.\"${nl}${nl}"
"[COMPLETE_TEXT]${nl}"
"\"Ostrevan is installed.\"${nl}\"\"${nl}\"Remove the last disk from the drive and choose OK.\"${nl}${nl}"
"[PROGRAM_DIRECTORY]${nl}0,C:\\Ostrevan${nl}${nl}"
"[SUB_DIRECTORIES]${nl}${sub_lines}${nl}${nl}"
"[SOURCE_FILES]${nl}${sources}${nl}"
"[DESTINATION_FILES]${nl}${destinations}${nl}"
"[WINDOWS_DIR_FILES]${nl}1 OSTREVAN.TXT${nl}${nl}"
"[WINDOWS_SYSTEM_DIR_FILES]${nl}2 ${sysname}${nl}${nl}"
"[FX_INI_UPDATE]${nl}; NATIVE PLUG-INS OF OSTREVAN${nl}; One DLL file name a line, relative to this folder${nl}${nl}"
"[GROUP_NAME]${nl}Ostrevan${nl}${nl}"
"[GROUP_ICONS]${nl}Ostrevan.exe\",Ostrevan${nl}Ostrevan.chm\",Ostrevan Help${nl}${nl}")
