// Three of Emscripten's GLFW calls answered by the page (Module.spheresPage, web/page.js).
// Its GLFW has one size for the window and the framebuffer, the canvas's pixels, and gives
// the pointer in those pixels. The page lays the canvas out: the window is its size in CSS
// pixels, the framebuffer the drawing buffer at the device pixel ratio, as GLFW reports a
// window on a high-density desktop, and the pointer is in window units.
mergeInto(LibraryManager.library, {
  glfwGetWindowSize: function (winid, width, height) {
    var size = Module['spheresPage'].windowSize();
    if (width) setValue(width, size[0], 'i32');
    if (height) setValue(height, size[1], 'i32');
  },

  glfwGetFramebufferSize: function (winid, width, height) {
    var size = Module['spheresPage'].framebufferSize();
    if (width) setValue(width, size[0], 'i32');
    if (height) setValue(height, size[1], 'i32');
  },

  glfwGetCursorPos: function (winid, x, y) {
    var cursor = Module['spheresPage'].cursor();
    if (x) setValue(x, cursor[0], 'double');
    if (y) setValue(y, cursor[1], 'double');
  },
});
