#pragma once

#include <string>

/**
    Opens a plug-in's editor in an X window as a host does: an X window of the editor's size, effEditOpen with its
    window id, then effEditIdle many times a second. Reads commands from standard input, one a line, and answers
    on standard output, so a test can drive the window with synthesised input and ask what the host saw:

        screenshot PATH     writes the host window, plug-in editor included, as a PNG file
        program             answers "program N" (effGetProgram)
        param I             answers "param I VALUE" (getParameter)
        render NOTE VEL     plays one note for half a second and answers "peak LEVEL"
        wait MS             keeps idling the editor for a while, then answers "waited"
        pixel X Y           answers "pixel X Y RRGGBB", the colour the window shows there
        close               closes the editor and destroys its window, as a host does, and answers "closed N":
                            N windows of the plug-in were left when effEditClose returned (0: the editor went)
        open                opens the editor again in a new window; answers "window ID" and "opened"
        xanswers            answers "xanswers N P": the replies and errors the X server has sent the editor's own
                            connection since this was first asked, and P of them to pointer queries (-1 -1 when
                            the server cannot record them)
        quit                closes the editor and the plug-in

    Every automate call the plug-in makes is printed as "automate INDEX VALUE". At the start it prints
    "window ID" (decimal X window id of the host window) and "ready"; at the end "xerrors N", the number of X
    errors seen. With --screenshot PATH it saves one picture after --settle milliseconds and quits.
*/
int commandEditor (int argc, char** argv);
