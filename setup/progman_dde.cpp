// Program Manager DDE commands (see progman_dde.h).
#include "setup/progman_dde.h"

#include <windows.h>
#include <ddeml.h>

namespace {

// Builds Program Manager command strings and sends them, one DDE conversation for each command.
// The Build functions only make text and check it; SendDdeExecute starts DDEML, connects, executes
// and shuts DDEML down again, so no DDE state lasts between calls. The callback does nothing
// because the client gets its answer from the transaction call itself.
HDDEDATA CALLBACK IgnoreDdeCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  return nullptr;
}

}  // namespace

bool IsValidGroupName(const std::string& group) {
  if (group.empty() || group.size() > ProgmanMaxGroupNameLength) return false;
  return group.find_first_of(ProgmanGroupNameRefused) == std::string::npos;
}

bool BuildCreateGroupCommand(const std::string& group, std::string& command) {
  command.clear();
  if (!IsValidGroupName(group)) return false;
  command = "[CreateGroup(" + group + ")][ShowGroup(" + group + ",1)]";
  // The name goes in twice beside 30 fixed characters, so the longest allowed name gives 2 * 112 +
  // 30 = 254, within the limit of 255.
  return command.size() <= ProgmanMaxCommandLength;
}

bool BuildAddItemCommand(const std::string& programFolder, const std::string& iconLine, std::string& command) {
  // Only the opening quote is written here; iconLine has to bring the closing one.
  command = "[AddItem(\"" + programFolder + iconLine + ")]";
  if (command.size() > ProgmanMaxCommandLength) {
    command.clear();
    return false;
  }
  return true;
}

int SendDdeExecute(const char* service, const std::string& command) {
  if (command.size() > ProgmanMaxCommandLength) return 1;
  DWORD instance = 0;
  if (DdeInitializeA(&instance, IgnoreDdeCallback, APPCMD_CLIENTONLY | CBF_FAIL_ALLSVRXACTIONS, 0) !=
      DMLERR_NO_ERROR)
    return 1;
  HSZ name = DdeCreateStringHandleA(instance, service, CP_WINANSI);
  HCONV conversation = name ? DdeConnect(instance, name, name, nullptr) : nullptr;
  if (name) DdeFreeStringHandle(instance, name);
  if (!conversation) {
    DdeUninitialize(instance);
    return 1;
  }
  int result = 1;
  // The size + 1 sends the terminating zero along with the text.
  HDDEDATA data = DdeCreateDataHandle(instance, reinterpret_cast<LPBYTE>(const_cast<char*>(command.c_str())),
                                      static_cast<DWORD>(command.size() + 1), 0, nullptr, CF_TEXT, 0);
  if (data) {
    // The data handle belongs to the system once it is sent. The server's
    // refusal (a busy or not-processed answer) counts as a failure.
    DWORD status = 0;
    // The length 0xFFFFFFFF tells DDEML that the first argument is a data handle, not a plain
    // buffer.
    HDDEDATA answer = DdeClientTransaction(reinterpret_cast<LPBYTE>(data), 0xFFFFFFFF, conversation, nullptr, 0,
                                           XTYP_EXECUTE, ProgmanAnswerTimeoutMs, &status);
    if (answer) result = 0;
  }
  DdeDisconnect(conversation);
  DdeUninitialize(instance);
  return result;
}
