// The file browser's grids made of the real grid control: a maker for the browser's file-list seam,
// installed when the controls register.
#pragma once

class cIKWFileBrowserListView;

// A grid made by class id (or directly when the object model has none), started and wrapped for
// the browser; null when no grid can be made.
cIKWFileBrowserListView* MakeFileBrowserGrid();
