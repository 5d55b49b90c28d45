// Marks the document as one that the desktop shell prepared and creates the bridge object that
// the following scripts fill in. A bridge object that is already there is kept.
(function () {
  'use strict';
  Object.defineProperty(window, 'isBridge', { value: true });
  if (!window.__BRIDGE_INTERNALS__) {
    Object.defineProperty(window, '__BRIDGE_INTERNALS__', { value: { plugins: {} } });
  }
})();
