// Dropping a listener's page callback. The registry entry stays: the shell is told separately
// (the "unlisten" command) and may still name the listener in deliveries, which runCallback then
// reports as a missing callback.
'use strict';
const internals = {};
Object.defineProperty(internals, 'unregisterListener', {
  value: function (event, eventId) {
    const registry = window['__internal_unstable_listeners_object_id__'];
    const listeners = registry && registry[event];
    if (!listeners) return;
    window.__BRIDGE_INTERNALS__.unregisterCallback(listeners[eventId].handlerId);
  },
});
Object.defineProperty(window, '__BRIDGE_EVENT_PLUGIN_INTERNALS__', { value: internals });
