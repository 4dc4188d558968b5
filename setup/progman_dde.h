// Program Manager group and items through DDE execute commands to the
// service and topic "PROGMAN". Every command holds at most
// ProgmanMaxCommandLength characters. User-interface thread only.
#pragma once

#include <string>

constexpr std::size_t ProgmanMaxCommandLength = 255;
constexpr std::size_t ProgmanMaxGroupNameLength = 112;
// How long a command waits for the server's answer. Making a group makes a
// folder, which a busy machine can take seconds over; a command the server
// has not answered by then counts as refused.
constexpr unsigned ProgmanAnswerTimeoutMs = 20000;

// The characters a group name may not hold: in the unquoted argument of
// CreateGroup and ShowGroup they would end the argument or the command early,
// start another one, or (',') pass the rest as a further argument: the
// Program Manager would refuse the command or make a group of another name.
constexpr char ProgmanGroupNameRefused[] = "()[],\"";

// "[CreateGroup(g)][ShowGroup(g,1)]". False when the name is empty, longer
// than ProgmanMaxGroupNameLength or holds a character of ProgmanGroupNameRefused.
bool BuildCreateGroupCommand(const std::string& group, std::string& command);
// True when the name may go into a group command.
bool IsValidGroupName(const std::string& group);

// "[AddItem(\"" + folder + line + ")]". False when it would exceed the limit.
bool BuildAddItemCommand(const std::string& programFolder, const std::string& iconLine, std::string& command);

// Sends one execute command to `service` (topic the same). 0 when the server
// took it, 1 when the conversation failed or the server refused the command.
int SendDdeExecute(const char* service, const std::string& command);
inline int SendProgmanDde(const std::string& command) { return SendDdeExecute("PROGMAN", command); }
