// The event delivery function: the shell evaluates a call to it with the event and the ids of
// the listeners that should receive it; ids this document does not know (listeners of an
// earlier document) are skipped.
(function () {
  'use strict';
  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', {
    value: function (eventData, ids) {
      const registry = window['__internal_unstable_listeners_object_id__'];
      const listeners = (registry && registry[eventData.event]) || [];
      for (const id of ids) {
        const listener = listeners[id];
        if (listener) {
          eventData.id = id;
          window.__BRIDGE_INTERNALS__.runCallback(listener.handlerId, eventData);
        }
      }
    },
  });
})();
