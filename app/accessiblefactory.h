#pragma once

// Tells Qt how assistive technology sees the program's own widgets: the
// position grid as a table of cells, its cell editor as part of the current
// cell, the main window as a frame. Once per
// process, before the first widget is asked for.
void InstallAccessibleFactory();
