// The page around the demo: the canvas's sizes, the keys and pointers it takes, the buttons
// that press the demo's keys, the instructions for the device at hand, the lines for a demo
// that ended or could not load, the message over a lost drawing context, and the mesh controls.
// index.html hands this object to the program as Module.spheresPage; page-glfw.js answers
// GLFW's size and cursor queries from it, PageHooks.cpp takes what it passes on.
'use strict';
window.spheresPage = (() => {
  const canvas = document.getElementById('canvas');
  const notice = document.getElementById('notice');
  const message = document.getElementById('message');
  const controls = document.getElementById('mesh');
  const controlFields = document.getElementById('mesh-fields');
  const figures = document.getElementById('mesh-figures');

  let program = null;
  // loading, running (from the first frame), ended, lost or failed.
  let state = 'loading';
  let windowSize = [1500, 500];
  let framebufferSize = [1500, 500];
  let sizePending = true;
  const cursor = [0, 0];

  function showNotice(text, action = null) {
    notice.textContent = text;
    if (action) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = action.label;
      button.addEventListener('click', action.run);
      notice.append(' ', button);
    }
    notice.hidden = false;
  }

  function showMessage(text) {
    message.textContent = text;
    message.style.display = 'block';
  }

  // Sizes.
  // The window is always the demo's 1500 x 500 units, drawn into the canvas's box: a narrower
  // page shows the whole picture scaled down, overlay and all, in the desktop's proportions.
  // The framebuffer is the box in device pixels; the stylesheet keeps the box at 3 : 1 and no
  // wider than the page.
  let measuredRatio = 0;
  function measure() {
    const box = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    measuredRatio = ratio;
    windowSize = [1500, 500];
    framebufferSize = [Math.max(1, Math.round(box.width * ratio)),
      Math.max(1, Math.round(box.height * ratio))];
  }

  // A browser grants a drawing buffer only up to a size of its own, a limit on each side or
  // on the area, and draws a smaller one stretched over the box. The canvas then takes the
  // largest size of its own proportions that was granted, so that the viewport covers the
  // whole buffer and the picture stays whole, centred and undistorted.
  function applySize() {
    if (canvas.width !== framebufferSize[0]) canvas.width = framebufferSize[0];
    if (canvas.height !== framebufferSize[1]) canvas.height = framebufferSize[1];
    const gl = program && program.ctx;
    if (!gl || (gl.drawingBufferWidth >= canvas.width && gl.drawingBufferHeight >= canvas.height)) {
      return;
    }
    const scale = Math.min(gl.drawingBufferWidth / canvas.width,
        gl.drawingBufferHeight / canvas.height);
    framebufferSize = [Math.max(1, Math.floor(canvas.width * scale)),
      Math.max(1, Math.floor(canvas.height * scale))];
    canvas.width = framebufferSize[0];
    canvas.height = framebufferSize[1];
  }

  new ResizeObserver(() => {
    sizePending = true;
  }).observe(canvas);

  // Before each of the program's frames, as GLFW delivers window events between frames. GLFW
  // sets the canvas to the size the program asks for when it creates the window.
  function beforeFrame() {
    if (state === 'loading') {
      state = 'running';
      setMeshFields(demoMesh());
      controlsEnabled(true);
      showFigures();
    }
    // Moving to another screen or zooming changes the ratio, not always the box; a read of
    // the ratio is cheap, and browsers differ in telling of the change.
    if ((window.devicePixelRatio || 1) !== measuredRatio) sizePending = true;
    if (!sizePending && canvas.width === framebufferSize[0] &&
        canvas.height === framebufferSize[1]) {
      return;
    }
    sizePending = false;
    const before = `${windowSize} ${framebufferSize}`;
    measure();
    applySize();
    if (`${windowSize} ${framebufferSize}` !== before) program._spheresFramebufferResized();
  }

  // Keys.
  // GLFW listens for keys on the whole window; they are the demo's only while the canvas has
  // focus. These listeners are registered before the program's, so they run first.
  const demoKeys = new Set([' ', 'd', 'D', 'Escape', 'ArrowUp', 'ArrowDown', 'ArrowLeft',
    'ArrowRight']);
  for (const type of ['keydown', 'keypress', 'keyup']) {
    window.addEventListener(type, (event) => {
      // GLFW would keep Tab from the browser; it moves the focus on instead.
      if (document.activeElement !== canvas || event.key === 'Tab') {
        event.stopImmediatePropagation();
        return;
      }
      // The demo's keys and the arrows would also scroll the page.
      if (demoKeys.has(event.key) && !event.ctrlKey && !event.altKey && !event.metaKey) {
        event.preventDefault();
      }
    }, true);
  }

  // Pointers.
  // Emscripten's GLFW reads the mouse in drawing-buffer pixels, takes a touch for a press of
  // a button it cannot name, and keeps the wheel from scrolling the page; the page passes
  // pointers on itself, in window units.
  for (const type of ['mousedown', 'mouseup', 'mousemove', 'touchstart', 'touchmove',
    'touchend', 'touchcancel', 'wheel', 'mousewheel']) {
    window.addEventListener(type, (event) => {
      if (event.target === canvas) event.stopImmediatePropagation();
    }, true);
  }
  // The right button drags; the browser's menu would take the release.
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());

  function position(event) {
    const box = canvas.getBoundingClientRect();
    return [(event.clientX - box.left) * (windowSize[0] / box.width),
      (event.clientY - box.top) * (windowSize[1] / box.height)];
  }

  function moveTo([x, y]) {
    cursor[0] = x;
    cursor[1] = y;
    program._spheresCursorMoved(x, y);
  }

  // DOM button bits and GLFW's numbers: left, right.
  const mouseButtons = [[1, 0], [2, 1]];
  let heldButtons = 0;

  // The move comes first, so that a press measures from where it happened and a release
  // takes the last stretch of its drag, as GLFW delivers them.
  function onMouse(event) {
    moveTo(position(event));
    // A second button pressed during a drag comes as a move with another set of buttons.
    const buttons = event.type === 'pointercancel' ? 0 : event.buttons;
    for (const [bit, button] of mouseButtons) {
      if ((buttons & bit) !== (heldButtons & bit)) {
        program._spheresMouseButton(button, buttons & bit ? 1 : 0);
      }
    }
    heldButtons = buttons & 3;
  }

  // One finger turns like the left button; two pinch like the right button, the distance
  // between them standing for the height of the cursor: spreading them is dragging down,
  // which brings the spheres nearer.
  const touches = new Map();
  let touchButton = -1;

  function onTouch(event) {
    if (event.type === 'pointerdown' || touches.has(event.pointerId)) {
      if (event.type === 'pointerup' || event.type === 'pointercancel') {
        touches.delete(event.pointerId);
      } else {
        touches.set(event.pointerId, position(event));
      }
    }
    const points = [...touches.values()];
    let button = -1;
    let point = null;
    if (points.length >= 2) {
      const [[x1, y1], [x2, y2]] = points;
      button = 1;
      point = [(x1 + x2) / 2, Math.hypot(x2 - x1, y2 - y1)];
    } else if (points.length === 1) {
      button = 0;
      point = points[0];
    }
    if (button !== touchButton) {
      if (touchButton >= 0) program._spheresMouseButton(touchButton, 0);
      if (button >= 0) {
        moveTo(point);
        program._spheresMouseButton(button, 1);
      }
      touchButton = button;
    } else if (point) {
      moveTo(point);
    }
  }

  for (const type of ['pointerdown', 'pointermove', 'pointerup', 'pointercancel']) {
    canvas.addEventListener(type, (event) => {
      if (state !== 'running') return;
      if (event.type === 'pointerdown') canvas.setPointerCapture(event.pointerId);
      if (event.pointerType === 'touch') {
        onTouch(event);
      } else {
        onMouse(event);
      }
    });
  }

  // The end, a lost context, a failed start.
  function ended() {
    state = 'ended';
    controlsEnabled(false);
    showNotice('The demo has ended (Escape). Reload the page to start it again.',
        { label: 'Start again', run: () => location.reload() });
  }

  // Context loss and restore.
  // Without preventDefault the browser would never give the context back. While it is away
  // the demo draws nothing and a message covers the canvas, which the browser would show as a
  // broken image; once it is back the program builds its GL objects again from what it holds
  // (the meshes, the render mode, the view and the texture's BMP in its file system), so the
  // page goes on as it was, fetching nothing.
  const lost = document.getElementById('lost');
  let lostWhileLoading = false;
  canvas.addEventListener('webglcontextlost', (event) => {
    if (state !== 'running' && state !== 'loading') return;
    event.preventDefault();
    lostWhileLoading = state === 'loading';
    if (!lostWhileLoading) program._spheresContextLost();
    state = 'lost';
    controlsEnabled(false);
    lost.hidden = false;
  });
  canvas.addEventListener('webglcontextrestored', () => {
    if (state !== 'lost') return;
    // Before the first frame the program may have made objects in the lost context; it
    // starts again from the beginning.
    if (lostWhileLoading) {
      location.reload();
      return;
    }
    program._spheresContextRestored();
    state = 'running';
    sizePending = true;
    lost.hidden = true;
    controlsEnabled(true);
  });

  // `text` says what failed and what to do (index.html's failLoad).
  function failed(text) {
    if (state === 'failed') return;
    state = 'failed';
    controlFields.disabled = true;
    canvas.style.display = 'none';
    controls.hidden = true;
    showMessage(text);
    console.log(`[ERROR] ${text}`);
  }

  // Mesh controls.
  // The middle sphere's mesh, which the overlay describes and the textured sphere shares.
  const fields = {
    sectors: controls.elements.sectors,
    stacks: controls.elements.stacks,
    radius: controls.elements.radius,
    up: controls.elements.up,
    shading: controls.elements.shading,
  };
  // The program's own start values; the middle sphere is the smooth one.
  function demoMesh() {
    return {
      radius: String(program._spheresDemoMesh(0)),
      sectors: String(program._spheresDemoMesh(1)),
      stacks: String(program._spheresDemoMesh(2)),
      up: String(program._spheresDemoMesh(3)),
      shading: 'smooth',
    };
  }

  function setMeshFields(mesh) {
    for (const [name, value] of Object.entries(mesh)) fields[name].value = value;
  }

  function showFigures() {
    for (const name of ['sectors', 'stacks', 'radius']) {
      controls.querySelector(`output[for="${name}"]`).value =
          name === 'radius' ? Number(fields.radius.value).toFixed(2) : fields[name].value;
    }
    figures.textContent = `Vertex Count: ${program._spheresVertexCount()}, ` +
        `Index Count: ${program._spheresIndexCount()}`;
  }

  function applyMesh() {
    if (state !== 'running') return;
    program._spheresSetMesh(Number(fields.radius.value), Number(fields.sectors.value),
        Number(fields.stacks.value), Number(fields.up.value),
        fields.shading.value === 'smooth' ? 1 : 0);
    showFigures();
  }

  controls.addEventListener('input', applyMesh);
  controls.addEventListener('change', applyMesh);
  controls.addEventListener('submit', (event) => event.preventDefault());
  controls.elements.reset.addEventListener('click', () => {
    setMeshFields(demoMesh());
    applyMesh();
  });

  // The demo's keys as buttons.
  // For a touch screen, which has no keys, and for anyone who would rather click; each presses
  // the key through the demo's own key handling, so they act exactly as D, Space and Escape.
  const keyFields = document.getElementById('keys');
  const glfwKeys = { D: 68, Space: 32, Escape: 256 };
  for (const button of keyFields.querySelectorAll('button[data-key]')) {
    button.addEventListener('click', () => {
      if (state === 'running') program._spheresPressKey(glfwKeys[button.dataset.key]);
    });
  }

  function controlsEnabled(on) {
    controlFields.disabled = !on;
    keyFields.disabled = !on;
  }

  // Instructions for what the device has: a touch screen, a mouse and keys, or both.
  const instructions = document.getElementById('instructions');
  const touchQuery = matchMedia('(any-pointer: coarse)');
  const mouseQuery = matchMedia('(any-pointer: fine)');
  function showInstructions() {
    const touch = touchQuery.matches || navigator.maxTouchPoints > 0;
    const mouse = mouseQuery.matches || !touch;
    if (!mouse) {
      instructions.textContent = 'Drag one finger over the picture to turn the spheres; pinch ' +
          'with two fingers to bring them nearer or farther. The buttons under the picture ' +
          'cycle filled, wireframe and points, turn the spheres inside out and end the demo.';
    } else if (!touch) {
      instructions.textContent = 'Click the picture, then: drag with the left button to turn ' +
          'the spheres, with the right button to bring them nearer or farther; D cycles ' +
          'filled, wireframe and points, Space turns the spheres inside out, Escape ends the ' +
          'demo (or use the buttons under the picture). Tab leaves the picture.';
    } else {
      instructions.textContent = 'Drag one finger or the left button over the picture to ' +
          'turn the spheres; pinch with two fingers or drag with the right button to bring ' +
          'them nearer or farther. The buttons under the picture (or, once the picture is ' +
          'clicked, D, Space and Escape) cycle filled, wireframe and points, turn the spheres ' +
          'inside out and end the demo. Tab leaves the picture.';
    }
  }
  showInstructions();
  touchQuery.addEventListener('change', showInstructions);
  mouseQuery.addEventListener('change', showInstructions);

  return {
    // Called by index.html with the program's Module before the program loads.
    attach(module) {
      program = module;
      measure();
    },
    beforeFrame,
    ended,
    failed,
    windowSize: () => windowSize,
    // Until the first frame nothing has been drawn, so the canvas can take its size at once
    // after GLFW has made the window, and the window's line reports the granted size.
    framebufferSize: () => {
      if (state === 'loading') applySize();
      return framebufferSize;
    },
    cursor: () => cursor,
  };
})();
