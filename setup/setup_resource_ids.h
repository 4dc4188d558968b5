// Resource ids of Pendrasil: the start-up failure texts (string table) and the
// button bitmap "JOQ_Btn_Bit".
#pragma once
#define PENDRASIL_STR_CLASS 1
#define PENDRASIL_STR_WINDOW 2
#define PENDRASIL_STR_INIT 4
#define PENDRASIL_STR_MEMORY 6
#define PENDRASIL_STR_COLOURS 8
