#pragma once

// The program's command numbers, carried as the data of the actions that
// issue them: the main frame's menus and toolbar, and the view's context
// menu, which sends two of the frame's commands.
enum CommandId : int
{
    ID_COMM_SETTING = 32771,
    ID_CLEAR_RECEIVE = 32772,
    ID_CLEAR_SEND = 32773,
    ID_OPTIONS = 32774,
    ID_VIEW_HEX_DISPLAY = 32775,
    ID_VIEW_TIMESTAMPS = 32776,
    ID_ENCODING_LATIN1 = 32777,
    ID_ENCODING_UTF8 = 32778,
    ID_ENCODING_GB18030 = 32779,
    ID_TOOLS_HEX_SEND = 32780,
    ID_EDIT_FIND_PREVIOUS = 32790,
    ID_SAVE_RECEIVE = 32791,
    ID_SAVE_SELECTION = 32792,
    ID_VIEW_ZOOM_IN = 32793,
    ID_VIEW_ZOOM_OUT = 32794,
    ID_VIEW_ZOOM_RESET = 32795,
    ID_VIEW_PLOT = 32840,
    // Sending a file.
    ID_FILE_SEND_RAW = 32800,
    ID_FILE_SEND_XMODEM = 32801,
    ID_FILE_SEND_XMODEM_1K = 32802,
    ID_FILE_SEND_YMODEM = 32803,
    ID_FILE_SEND_CANCEL = 32804,
    // What the receive pane does with ANSI sequences.
    ID_ANSI_RAW = 32810,
    ID_ANSI_COLOUR = 32811,
    ID_ANSI_STRIP = 32812,
    ID_VIEW_COMMAND_LIST = 32820,
    // Ctrl+1 to Ctrl+9: the first nine saved commands.
    ID_SEND_COMMAND_1 = 32821,
    ID_SEND_COMMAND_9 = 32829,
    ID_TOOLS_DTR = 32860,
    ID_TOOLS_RTS = 32861,
    ID_TOOLS_SEND_BREAK = 32862,
    ID_TOOLS_RESET_DEVICE = 32863,
    ID_EDIT_RESET_COUNTERS = 32864,
    ID_VIEW_SHOW_SENT = 32870,
    // The language of the program's texts.
    ID_VIEW_LANGUAGE_CHINESE = 32880,
    ID_VIEW_LANGUAGE_ENGLISH = 32881,
    ID_EDIT_COPY = 57634,
    ID_EDIT_FIND = 57636,
    ID_EDIT_REPEAT = 57640,  // find next
    ID_EDIT_SELECT_ALL = 57642,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};
