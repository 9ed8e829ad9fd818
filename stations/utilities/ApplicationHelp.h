/*
 * Holds the caption and text that TAB_BLANK::OnApplicationHelp shows in a message box.
 */
#pragma once
// The utilities page's Application Help box.

inline constexpr const char* kApplicationHelpCaption = "General Software Help";
// The adjacent literals join into one string, so a new source line adds no break to the text; only
// a written \n does.
inline constexpr const char* kApplicationHelpText =
    "The Veltrane Tollbench application has two main modes:\n\n"
    "  1.  Standard mode.\n"
    "  2.  Strixel mode.\n\n"
    "In Standard mode, simply clicking the 'Connect' button will drive the\n"
    "software to autodetect all connected devices and load the appropriate utilities.\n\n"
    "In Strixel mode, the Strixel utility suite will be loaded directly for immediate\n"
    "device interaction or recovery.\n\n"
    "To switch modes, simply click the up/down arrows at the top of the dialog.";
