// Menu option "Display Streaming Data": streams from the chip and shows the decoded values
// until a key is pressed.
#pragma once

void displayStreamingData();
