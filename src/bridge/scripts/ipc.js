// The one door through which invoke sends messages. The shell runs pages in the "brownfield"
// mode only, where a message goes straight to the page-side sender.
(function () {
  'use strict';
  const bridge = window.__BRIDGE_INTERNALS__;
  const pattern = bridge.__BRIDGE_PATTERN__.pattern;
  function ipc(message) {
    if (pattern !== 'brownfield') throw new Error('unsupported bridge pattern ' + pattern);
    bridge.postMessage(message);
  }
  Object.defineProperty(bridge, 'ipc', { value: Object.freeze(ipc) });
})();
