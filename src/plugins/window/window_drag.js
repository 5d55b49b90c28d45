// Drag regions: a main-button press on an element marked data-bridge-drag-region toggles the
// window's maximised state on a double click and asks to start dragging on a single click.
'use strict';
document.addEventListener('mousedown', function (event) {
  const target = event.target;
  if (!target || typeof target.getAttribute !== 'function') return;
  const region = target.getAttribute('data-bridge-drag-region');
  if (region === null || region === 'false') return;
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  const command = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
  window.__BRIDGE_INTERNALS__.invoke('plugin:window|' + command);
});
