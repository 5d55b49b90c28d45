// What the event pages share: the event commands as promises, a listener registry that counts
// how often the shell's delivery script looks each event up (once per evaluated script), and
// reports of what listeners received, one report per delivery.
// Load after e2e.js and before any listen.
(function () {
  'use strict';
  // A script error of the page ends the test at once instead of at its deadline.
  function failed(text) {
    e2e.report('failed', {json: JSON.stringify(text)});
  }
  window.addEventListener('error', function (e) {
    failed(e.message + ' at ' + e.filename + ':' + e.lineno);
  });
  window.addEventListener('unhandledrejection', function (e) {
    failed('unhandled rejection: ' + String(e.reason && e.reason.stack || e.reason));
  });

  const bridge = window.__BRIDGE_INTERNALS__;
  const registryName = '__internal_unstable_listeners_object_id__';

  // The first listen adopts whatever object is already there as the page listener registry; a
  // proxy in its place sees every lookup the delivery function makes (registry[event]).
  const lookups = Object.create(null);
  let registryCounted = false;
  if (window[registryName] === undefined) {
    window[registryName] = new Proxy(Object.create(null), {
      get: function (target, key, receiver) {
        if (typeof key === 'string') lookups[key] = (lookups[key] || 0) + 1;
        return Reflect.get(target, key, receiver);
      },
    });
    registryCounted = true;
  }

  // Warnings of the page runtime (runCallback reports a callback that is gone).
  const warnings = [];
  const nativeWarn = console.warn;
  console.warn = function () {
    warnings.push(Array.prototype.map.call(arguments, String).join(' '));
    return nativeWarn.apply(console, arguments);
  };

  function invoke(command, args) {
    return bridge.invoke(command, args);
  }

  function listen(event, target, callback) {
    const handler = bridge.transformCallback(callback);
    return invoke('plugin:event|listen', {event: event, target: target, handler: handler});
  }

  function unlisten(event, eventId) {
    return invoke('plugin:event|unlisten', {event: event, eventId: eventId});
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit',
                  payload === undefined ? {event: event} : {event: event, payload: payload});
  }

  function emitTo(target, event, payload) {
    return invoke('plugin:event|emit_to', {target: target, event: event, payload: payload});
  }

  // Resolves once test() holds; rejects after `ms` (the page is as slow as the machine).
  function until(test, what, ms) {
    const deadline = Date.now() + (ms || 20000);
    return new Promise(function (resolve, reject) {
      (function poll() {
        let value;
        try {
          value = test();
        } catch (error) {
          reject(error);
          return;
        }
        if (value) resolve(value);
        else if (Date.now() > deadline) reject(new Error('timed out waiting for ' + what));
        else setTimeout(poll, 5);
      })();
    });
  }

  // Every emission's delivery scripts are posted to the shell's loop in order and evaluated in
  // order, so once the sync event's own delivery arrived, every delivery of an earlier emission
  // has run in this page (or never will).
  let syncSent = 0;
  let syncSeen = 0;
  let syncListening = null;
  function sync() {
    if (!syncListening) {
      syncListening = listen('e2e/sync', {kind: 'Any'}, function (data) { syncSeen = data.payload; });
    }
    return syncListening.then(function () {
      const token = ++syncSent;
      return emit('e2e/sync', token).then(function () {
        return until(function () { return syncSeen >= token; }, 'sync ' + token);
      });
    });
  }

  function clone(value) {
    return value === undefined ? null : JSON.parse(JSON.stringify(value));
  }

  // Report values as JSON text in the field `json`.
  function report(ev, value, fields) {
    return e2e.report(ev, Object.assign({json: JSON.stringify(value)}, fields || {}));
  }

  // Listener callbacks that note what they received; all notes of one delivery script leave in
  // one report 'delivery'. Its callbacks run one after another and share the script's event
  // object; the engine may run two delivery scripts in one task (a resize and a move of one
  // change of the window), so a callback with another event object starts the next report.
  let batch = null;
  let batchData = null;
  let deliveries = 0;
  function flush() {
    if (batch === null) return;
    const done = batch;
    batch = null;
    batchData = null;
    report('delivery', done, {event: done.event, seq: String(done.seq)});
  }
  function reporting(listener) {
    return function (data) {
      if (batch !== null && batchData !== data) flush();
      if (batch === null) {
        batch = {seq: ++deliveries, event: data.event, payload: clone(data.payload), entries: []};
        batchData = data;
        queueMicrotask(flush);
      }
      batch.entries.push({listener: listener, id: data.id});
    };
  }

  const targets = {
    'Any': {kind: 'Any'},
    'App': {kind: 'App'},
    'AnyLabel:main': {kind: 'AnyLabel', label: 'main'},
    'Window:main': {kind: 'Window', label: 'main'},
    'Webview:main': {kind: 'Webview', label: 'main'},
    'WebviewWindow:main': {kind: 'WebviewWindow', label: 'main'},
    'AnyLabel:other': {kind: 'AnyLabel', label: 'other'},
    'Window:other': {kind: 'Window', label: 'other'},
  };

  window.events = {
    registryCounted: registryCounted,
    lookups: function (event) { return lookups[event] || 0; },
    warnings: warnings,
    listen: listen,
    unlisten: unlisten,
    emit: emit,
    emitTo: emitTo,
    invoke: invoke,
    until: until,
    sync: sync,
    clone: clone,
    report: report,
    reporting: reporting,
    targets: targets,
    // The rejection value of a call as text, or 'resolved: ' + its value.
    outcome: function (promise) {
      return promise.then(function (value) { return 'resolved: ' + JSON.stringify(value); },
                          function (error) { return String(error); });
    },
  };
})();
