#pragma once
// The port assignment file vtports.ini (private to serutil).

#include <string>

// The result of looking up one port number.
struct SerutilIniEntry {
    bool fileFound = false;
    bool matched = false;
    std::string value;  // the entry's value as matched (upper case), cut at ':' for a network address
    int comNumber = 0;  // COM number to open (the port number unless the entry names another)
    int type = 0;       // 1 COM port, 3 plain number, 4 network address
    int extra = 0;      // first number after a ':' in a COM entry
    bool bluetooth = false;
};

// Finds vtports.ini ($VTPORTS_INI_DIR, the current folder, then the settings folder's
// dev/vtports.ini and vtports.ini), reading it afresh, and looks up port number portNumber. The
// first place whose file opens wins; a link to a file is read, a FIFO, folder or dangling link
// there does not open.
SerutilIniEntry serutilIniLookup(int portNumber);

// The lookup within one file's text, for the parser's tests.
SerutilIniEntry serutilIniParse(const std::string& fileText, int portNumber);
