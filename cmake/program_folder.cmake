# What an Ostrevan program folder holds: one list, filled by whoever builds a
# file of it, laid out by the target ostrevan_program_folder in
# ${CMAKE_BINARY_DIR}/program/ and written as a manifest for the tools that
# take the folder elsewhere (tools/start.sh, the tests' program driver, the
# installer's disk set).
#
#   ostrevan_program_file(<path in the folder> TARGET <target>)
#   ostrevan_program_file(<path in the folder> FILE <built file> [DEPENDS <target>...])
#
# A FILE made by a custom command names the target that makes it in DEPENDS.
# <path in the folder> uses forward slashes ("Configuration/KelvarionData.dat").
# The global properties OSTREVAN_PROGRAM_FILES (the paths in the folder) and
# OSTREVAN_PROGRAM_FILE_SOURCES (their sources, generator expressions allowed)
# hold the list in step. The manifest ${OSTREVAN_PROGRAM_MANIFEST} has one line
# per file, "<path in the folder><TAB><absolute path of the built file>",
# written at generate time; it exists before anything is built.
include_guard(GLOBAL)

set(OSTREVAN_PROGRAM_FOLDER ${CMAKE_BINARY_DIR}/program)
set(OSTREVAN_PROGRAM_MANIFEST ${CMAKE_BINARY_DIR}/program-files.txt)

function(ostrevan_program_file path)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TARGET;FILE" "DEPENDS")
  if(arg_TARGET AND arg_FILE)
    message(FATAL_ERROR "ostrevan_program_file(${path}): give TARGET or FILE, not both")
  elseif(arg_TARGET)
    set(source "$<TARGET_FILE:${arg_TARGET}>")
    list(APPEND arg_DEPENDS ${arg_TARGET})
  elseif(arg_FILE)
    get_filename_component(source "${arg_FILE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  else()
    message(FATAL_ERROR "ostrevan_program_file(${path}): TARGET or FILE is needed")
  endif()
  if(path MATCHES "\\\\|^/|(^|/)\\.\\.(/|$)")
    message(FATAL_ERROR "ostrevan_program_file(${path}): a relative path with forward slashes is needed")
  endif()
  get_property(paths GLOBAL PROPERTY OSTREVAN_PROGRAM_FILES)
  if(path IN_LIST paths)
    message(FATAL_ERROR "ostrevan_program_file(${path}): the program folder holds it already")
  endif()
  set_property(GLOBAL APPEND PROPERTY OSTREVAN_PROGRAM_FILES "${path}")
  set_property(GLOBAL APPEND PROPERTY OSTREVAN_PROGRAM_FILE_SOURCES "${source}")
  set_property(GLOBAL APPEND PROPERTY OSTREVAN_PROGRAM_FILE_DEPENDS ${arg_DEPENDS})
endfunction()

# Run once the whole tree is read, so files added by any folder are included.
function(_ostrevan_lay_out_program_folder)
  get_property(paths GLOBAL PROPERTY OSTREVAN_PROGRAM_FILES)
  get_property(sources GLOBAL PROPERTY OSTREVAN_PROGRAM_FILE_SOURCES)
  get_property(depends GLOBAL PROPERTY OSTREVAN_PROGRAM_FILE_DEPENDS)
  set(commands "")
  set(manifest "")
  set(files_in_folder "")
  foreach(path source IN ZIP_LISTS paths sources)
    get_filename_component(dir "${OSTREVAN_PROGRAM_FOLDER}/${path}" DIRECTORY)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
                         COMMAND ${CMAKE_COMMAND} -E copy_if_different "${source}" "${OSTREVAN_PROGRAM_FOLDER}/${path}")
    string(APPEND manifest "${path}\t${source}\n")
    list(APPEND files_in_folder "${OSTREVAN_PROGRAM_FOLDER}/${path}")
  endforeach()
  file(GENERATE OUTPUT ${OSTREVAN_PROGRAM_MANIFEST} CONTENT "${manifest}")
  add_custom_target(ostrevan_program_folder ALL ${commands}
    BYPRODUCTS ${files_in_folder}
    COMMENT "Laying out the program folder ${OSTREVAN_PROGRAM_FOLDER}"
    VERBATIM)
  if(depends)
    list(REMOVE_DUPLICATES depends)
    add_dependencies(ostrevan_program_folder ${depends})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _ostrevan_lay_out_program_folder)
