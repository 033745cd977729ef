// window.print() only for the top document and its frames of the same origin: a frame of
// another origin has a print() that does nothing.
//
// WebKitGTK 4.1 tells the UI process that a page asks to print, not which frame asks;
// here, in the web process, each frame is known as its document's window object is made
// (the script world's "window-object-cleared", before any of the document's own scripts
// run). The origins are compared in a script world of our own, which no page script can
// reach: a page cannot make its origin, or the top document's, look like another.
#pragma once

namespace qv::shell::gtk {

// For every page of this web process from now on.
void withhold_print_from_foreign_frames();

}  // namespace qv::shell::gtk
