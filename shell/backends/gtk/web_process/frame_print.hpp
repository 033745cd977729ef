// window.print() only for the top document and its frames of the same origin: a frame of
// another origin has a print() that does nothing.
//
// WebKitGTK 4.1 tells the UI process that a page asks to print, not which frame asks;
// here, in the web process, each frame is known as its document's window object is made
// (the script world's "window-object-cleared", before any of the document's own scripts
// run), and its origin compared with the top document's there.
#pragma once

namespace qv::shell::gtk {

// For every page of this web process from now on.
void withhold_print_from_foreign_frames();

}  // namespace qv::shell::gtk
