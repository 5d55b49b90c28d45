// Drives the page bridge from inside a page and reports what the page sees.
//
// The test hands the page a plan in the query (plan=<JSON array of steps>); the page runs the
// steps one after another and reports each result as JSON text ("step" reports with id and
// result), then "plan-done". A step may wait for a real click first, so that the test decides
// when the page goes on (and where the pointer is). Calls that must stay unanswered are
// watched: should one ever settle, the page reports "settled" with its id.
//
// Loaded right after e2e.js and before any other script of the page, so that the console hook
// and the policy-violation log see everything the bridge says.
(function () {
  'use strict';
  const seen = { warnings: [], errors: [], violations: [], unhandled: [] };

  function text(value) {
    if (typeof value === 'string') return value;
    if (value instanceof Error) return value.name + ': ' + value.message;
    try {
      return JSON.stringify(value);
    } catch (failure) {
      return String(value);
    }
  }
  for (const [name, list] of [['warn', seen.warnings], ['error', seen.errors]]) {
    const original = console[name];
    console[name] = function () {
      list.push(Array.prototype.map.call(arguments, text).join(' '));
      return original.apply(console, arguments);
    };
  }
  document.addEventListener('securitypolicyviolation', function (event) {
    seen.violations.push({ directive: event.violatedDirective, blocked: event.blockedURI });
  });
  window.addEventListener('unhandledrejection', function (event) {
    seen.unhandled.push(text(event.reason));
  });

  const STEP_DEADLINE_MS = 20000;
  const bridge = function () { return window.__BRIDGE_INTERNALS__; };

  function deadline(promise, ms) {
    return Promise.race([promise, new Promise(function (resolve) {
      setTimeout(function () { resolve({ outcome: 'timeout' }); }, ms || STEP_DEADLINE_MS);
    })]);
  }

  function settle(promise) {
    return promise.then(
      function (value) { return { outcome: 'ok', value: value === undefined ? null : value }; },
      function (error) { return { outcome: 'error', value: text(error) }; });
  }

  // A command name from a step: cmd, or a prefix and a unit repeated (long names).
  function commandOf(step) {
    if (step.repeat) return (step.cmd || '') + step.repeat.unit.repeat(step.repeat.times);
    return step.cmd;
  }

  // Channels a plan opened, by name: "__CHANNEL__:" + the callback id. A step's arguments name
  // one as "$channel:<name>"; every message the channel gets is reported as a "channel" report.
  const channels = {};

  function withChannels(value) {
    if (typeof value === 'string' && value.startsWith('$channel:')) {
      return channels[value.slice('$channel:'.length)];
    }
    if (Array.isArray(value)) return value.map(withChannels);
    if (value && typeof value === 'object') {
      const out = {};
      for (const key of Object.keys(value)) out[key] = withChannels(value[key]);
      return out;
    }
    return value;
  }

  function call(step) {
    const invoke = bridge().invoke;
    if (step.payloadKind) {
      return withPayload(step.payloadKind, function (payload) {
        return invoke(commandOf(step), payload, step.options);
      });
    }
    if (!('args' in step)) return invoke(commandOf(step));
    return invoke(commandOf(step), withChannels(step.args), step.options);
  }

  function watchPending(id, promise) {
    promise.then(
      function (value) { e2e.report('settled', { id: id, how: 'ok', value: text(value) }); },
      function (error) { e2e.report('settled', { id: id, how: 'error', value: text(error) }); });
  }

  // A request body of a kind the page names.
  function body(kind) {
    switch (kind) {
      case undefined: return undefined;
      case 'blob': return new Blob(['{"from":"a blob"}'], { type: 'application/json' });
      case 'file': return new File(['{"from":"a file"}'], 'probe.json', { type: 'application/json' });
      case 'form-blob': {
        const form = new FormData();
        form.append('part', new Blob(['blob part']), 'part.bin');
        return form;
      }
      default: return kind;
    }
  }

  // Calls send() with a payload of a kind the page names; some kinds are objects made to pass
  // for byte buffers, for the duration of the call only.
  function withPayload(kind, send) {
    switch (kind) {
      case 'blob-as-buffer':
        return send(Object.setPrototypeOf(body('blob'), ArrayBuffer.prototype));
      case 'form-as-buffer': {
        Object.defineProperty(ArrayBuffer, Symbol.hasInstance,
                              { configurable: true, value: function () { return true; } });
        try {
          return send(body('form-blob'));
        } finally {
          delete ArrayBuffer[Symbol.hasInstance];
        }
      }
      case 'forged-bytes': {
        const real = window.Uint8Array;
        window.Uint8Array = function () { return body('blob'); };
        try {
          return send([1, 2]);
        } finally {
          window.Uint8Array = real;
        }
      }
      default:
        return send(body(kind));
    }
  }

  function rawFetch(step) {
    const init = { method: step.method || 'POST', headers: step.headers || {} };
    if (step.credentials) init.credentials = step.credentials;
    const payload = body(step.body);
    if (payload !== undefined) init.body = payload;
    return fetch(step.url || 'ipc://localhost/plugin%3Aapp%7Cversion', init).then(
      function (response) {
        return response.text().then(function (content) {
          return {
            outcome: 'response',
            status: response.status,
            contentType: response.headers.get('Content-Type'),
            bridgeResponse: response.headers.get('Bridge-Response'),
            body: content,
          };
        });
      },
      function (failure) { return { outcome: 'failed', value: text(failure) }; });
  }

  function descriptor(object, name) {
    const found = Object.getOwnPropertyDescriptor(object, name);
    if (!found) return null;
    return {
      writable: 'value' in found ? found.writable : null,
      enumerable: found.enumerable,
      configurable: found.configurable,
      type: typeof found.value,
    };
  }

  const MEMBERS = ['plugins', 'postMessage', 'metadata', '__BRIDGE_PATTERN__', 'ipc',
                   'convertFileSrc', 'transformCallback', 'unregisterCallback', 'runCallback',
                   'callbacks', 'invoke'];
  const GLOBALS = ['isBridge', '__BRIDGE_INTERNALS__', 'ipc',
                   '__internal_unstable_listeners_function_id__',
                   '__BRIDGE_EVENT_PLUGIN_INTERNALS__'];

  function descriptors() {
    const b = bridge();
    const result = { globals: {}, members: {} };
    for (const name of GLOBALS) result.globals[name] = descriptor(window, name);
    for (const name of MEMBERS) result.members[name] = descriptor(b, name);
    // What page code can do to them: assignments are ignored (sloppy mode would be silent,
    // this file is strict and so sees the TypeError), redefinition throws.
    const attempts = {};
    function attempt(name, action) {
      try {
        action();
        attempts[name] = 'done';
      } catch (failure) {
        attempts[name] = failure.name;
      }
    }
    attempt('assign invoke', function () { b.invoke = function () {}; });
    attempt('delete runCallback', function () { delete b.runCallback; });
    attempt('redefine postMessage',
            function () { Object.defineProperty(b, 'postMessage', { value: 1 }); });
    attempt('assign isBridge', function () { window.isBridge = false; });
    attempt('assign __BRIDGE_INTERNALS__', function () { window.__BRIDGE_INTERNALS__ = {}; });
    attempt('assign plugins', function () { b.plugins = b.plugins; });
    attempt('change pattern', function () { b.__BRIDGE_PATTERN__.pattern = 'x'; });
    attempt('add member', function () { b.probeMember = 1; });
    result.attempts = attempts;
    result.extensible = Object.isExtensible(b);
    result.pluginsExtensible = Object.isExtensible(b.plugins);
    result.enumerableMembers = Object.keys(b);
    result.pattern = b.__BRIDGE_PATTERN__;
    result.patternFrozen = Object.isFrozen(b.__BRIDGE_PATTERN__);
    result.ipcFrozen = Object.isFrozen(b.ipc);
    result.windowIpcFrozen = Object.isFrozen(window.ipc);
    result.metadata = b.metadata;
    result.isBridge = window.isBridge;
    result.callbacksIsMap = b.callbacks instanceof Map;
    result.pathPlugin = b.plugins.path === undefined ? null : b.plugins.path;
    result.convertFileSrc = [b.convertFileSrc('C:\\Program Files\\a b.txt'),
                             b.convertFileSrc('plugin:app|version', 'ipc')];
    return result;
  }

  // Both callbacks of a call leave the registry once it is answered, success or failure.
  function callbacksAfterReply(step) {
    const b = bridge();
    const before = new Set(b.callbacks.keys());
    const promise = call(step);
    const added = Array.from(b.callbacks.keys()).filter(function (id) { return !before.has(id); });
    return settle(promise).then(function (settled) {
      return {
        outcome: settled.outcome,
        value: settled.value,
        addedWhilePending: added.length,
        leftAfterReply: added.filter(function (id) { return b.callbacks.has(id); }).length,
        sizeBefore: before.size,
        sizeAfter: b.callbacks.size,
      };
    });
  }

  function workerFetches(step) {
    return new Promise(function (resolve) {
      const worker = new Worker('/pages/bridge_worker.js');
      worker.onmessage = function (event) { resolve({ outcome: 'ok', value: event.data }); };
      worker.onerror = function (event) { resolve({ outcome: 'error', value: event.message }); };
      worker.postMessage({ bodies: step.bodies, headers: step.headers || {} });
    });
  }

  // The next press of a mouse button outside drag regions.
  function waitForClick() {
    return new Promise(function (resolve) {
      window.addEventListener('mousedown', function once(event) {
        if (event.target && event.target.closest && event.target.closest('[data-bridge-drag-region]')) {
          return;
        }
        window.removeEventListener('mousedown', once, true);
        resolve({ outcome: 'clicked', x: event.screenX, y: event.screenY });
      }, true);
    });
  }

  const kinds = {
    invoke: function (step) { return settle(call(step)); },
    channel: function (step) {
      const id = bridge().transformCallback(function (message) {
        e2e.report('channel', { name: step.name, message: JSON.stringify(message) });
      });
      channels[step.name] = '__CHANNEL__:' + id;
      return Promise.resolve({ outcome: 'ok', value: channels[step.name] });
    },
    // Starts a call that must stay pending and watches it.
    pending: function (step) {
      watchPending(step.id, step.fetch ? rawFetch(step) : call(step));
      return Promise.resolve({ outcome: 'sent' });
    },
    fetch: rawFetch,
    // Posts a text straight to window.ipc: `text` as it is, or `message` with the ids of two
    // watched callbacks of this page (which must never be called) and the key it names, which
    // is written last, as the page-side sender writes it.
    post: function (step) {
      let text = step.text;
      if (step.message) {
        const message = Object.assign({}, step.message);
        const watched = new Promise(function (resolve, reject) {
          message.callback = bridge().transformCallback(resolve, true);
          message.error = bridge().transformCallback(reject, true);
        });
        watchPending(step.id, watched);
        if ('__BRIDGE_INVOKE_KEY__' in message) {
          const key = message.__BRIDGE_INVOKE_KEY__;
          delete message.__BRIDGE_INVOKE_KEY__;
          message.__BRIDGE_INVOKE_KEY__ = key;
        }
        text = JSON.stringify(message);
      }
      window.ipc.postMessage(text);
      return Promise.resolve({ outcome: 'posted' });
    },
    descriptors: function () { return Promise.resolve({ outcome: 'ok', value: descriptors() }); },
    // What this document has on window beyond a blank frame's window, and of the bridge's
    // globals which it has.
    globals: function () {
      const frame = document.createElement('iframe');
      document.body.appendChild(frame);
      const blank = new Set(Object.getOwnPropertyNames(frame.contentWindow));
      frame.remove();
      // The link hook's guard comes with the load, whenever that is.
      const own = Object.getOwnPropertyNames(window).filter(function (name) {
        return !blank.has(name) && name !== '_kmDesktopHooked';
      });
      const bridgeGlobals = GLOBALS.filter(function (name) { return name in window; });
      return Promise.resolve({ outcome: 'ok', value: { own: own.sort(), bridge: bridgeGlobals } });
    },
    callbacks: callbacksAfterReply,
    worker: workerFetches,
    // What the console, the security policy and unhandled rejections have seen, once at least
    // `at_least` entries of the lists it names have come (or the step's deadline has passed).
    seen: function (step) {
      const wanted = step.atLeast || {};
      return new Promise(function (resolve) {
        const started = Date.now();
        (function poll() {
          const enough = Object.keys(wanted).every(function (list) {
            return seen[list].length >= wanted[list];
          });
          if (enough || Date.now() - started > STEP_DEADLINE_MS / 2) {
            resolve({ outcome: enough ? 'ok' : 'too few', value: seen });
          } else {
            setTimeout(poll, 50);
          }
        })();
      });
    },
    // Calls sent together, before any of them is answered.
    parallel: function (step) {
      return Promise.all(step.calls.map(function (each) { return settle(call(each)); }))
        .then(function (all) { return { outcome: 'ok', value: all }; });
    },
    // A call whose answer is long: the page compares it with `expect`, in which "{cmd}" stands
    // for the command name, and reports whether it matched and how long it was.
    long: function (step) {
      return settle(call(step)).then(function (settled) {
        const expected = step.expect.split('{cmd}').join(commandOf(step));
        return { outcome: settled.outcome, matches: settled.value === expected,
                 length: typeof settled.value === 'string' ? settled.value.length : null };
      });
    },
    click: waitForClick,
    // Lets the page's event loop turn, so that scripts the shell evaluates can run.
    pause: function (step) {
      return new Promise(function (resolve) {
        setTimeout(function () { resolve({ outcome: 'ok' }); }, step.ms || 0);
      });
    },
    navigate: function (step) {
      location.href = step.url;
      return new Promise(function () {});
    },
    // What the sender serialised as the payload: JSON.stringify asks every object it writes
    // for a toJSON method, so a getter on the shared prototype sees each object written, the
    // payload first. A payload that is no object (null) is never asked.
    sent: function (step) {
      const written = [];
      const toString = Object.prototype.toString;
      Object.defineProperty(Object.prototype, 'toJSON', {
        configurable: true,
        get: function () {
          written.push({ tag: Reflect.apply(toString, this, []), keys: Object.keys(this) });
          return undefined;
        },
      });
      let sent;
      try {
        sent = settle(call(step));
      } finally {
        delete Object.prototype.toJSON;
      }
      return sent.then(function (settled) {
        return { outcome: settled.outcome, value: settled.value, written: written.slice(0, 1) };
      });
    },
    // Hooks that page code may install on shared prototypes and globals, run before a call:
    // none of them may ever see the invoke key.
    hooks: function (step) {
      const caught = [];
      const uninstall = installHooks(caught);
      let sent;
      try {
        sent = settle(call(step));
      } finally {
        uninstall();
      }
      return sent.then(function (settled) {
        const keyed = caught.filter(function (entry) { return entry.key !== undefined; });
        return { outcome: settled.outcome, value: settled.value, hooksRan: caught.length,
                 keys: keyed.map(function (entry) { return entry.hook + ':' + entry.key; }) };
      });
    },
  };

  // Everything a page can reach from outside the sender's closure while a message is sent:
  // shared prototypes and globals. Returns the function that takes them away again.
  function installHooks(caught) {
    const reflectApply = Reflect.apply;
    const hasInstance = Function.prototype[Symbol.hasInstance];
    function look(hook, object) {
      let key;
      try {
        if (object && typeof object === 'object') {
          key = object.__BRIDGE_INVOKE_KEY__;
          if (key === undefined && object.headers) key = object.headers['Bridge-Invoke-Key'];
          if (key === undefined) key = object['Bridge-Invoke-Key'];
        }
      } catch (failure) { /* a throwing getter is not a key */ }
      caught.push({ hook: hook, key: key });
    }
    const undo = [];
    function replace(owner, name, value) {
      const before = Object.getOwnPropertyDescriptor(owner, name);
      Object.defineProperty(owner, name, { configurable: true, writable: true, value: value });
      undo.push(function () {
        if (before) Object.defineProperty(owner, name, before);
        else delete owner[name];
      });
    }
    function getter(owner, name, get) {
      Object.defineProperty(owner, name, { configurable: true, get: get });
      undo.push(function () { delete owner[name]; });
    }
    replace(Function.prototype, 'call', function (self, ...rest) {
      for (const argument of rest) look('call', argument);
      return reflectApply(this, self, rest);
    });
    replace(Function.prototype, 'apply', function (self, list) {
      for (const argument of list || []) look('apply', argument);
      return reflectApply(this, self, list || []);
    });
    for (const name of ['signal', 'referrerPolicy', 'integrity', 'keepalive', 'window', 'mode',
                        'priority', 'cache', 'redirect', 'duplex', 'credentials', 'referrer']) {
      getter(Object.prototype, name, function () { look('get ' + name, this); return undefined; });
    }
    getter(Object.prototype, 'toJSON', function () { look('toJSON', this); return undefined; });
    getter(Object.prototype, '__BRIDGE_TO_IPC_KEY__', function () {
      look('toIpc', this);
      return function () { return this; };
    });
    // With these two replaced, a sender that compares header names through them would let a
    // header of the page's own pass under a reserved name, to be joined with the real one.
    replace(String.prototype, 'toLowerCase', function () {
      look('toLowerCase', undefined);
      return 'not-reserved';
    });
    replace(Array.prototype, 'indexOf', function () { look('indexOf', undefined); return -1; });
    const isArray = Array.isArray;
    replace(Array, 'isArray', function (value) { look('isArray', value); return isArray(value); });
    const isView = ArrayBuffer.isView;
    replace(ArrayBuffer, 'isView', function (value) { look('isView', value); return isView(value); });
    Object.defineProperty(ArrayBuffer, Symbol.hasInstance, {
      configurable: true,
      value: function (value) {
        look('instanceof', value);
        return reflectApply(hasInstance, this, [value]);
      },
    });
    undo.push(function () { delete ArrayBuffer[Symbol.hasInstance]; });
    return function () {
      while (undo.length) undo.pop()();
    };
  }

  function run(plan) {
    let chain = Promise.resolve();
    for (const step of plan) {
      chain = chain.then(function () {
        const work = kinds[step.kind];
        const started = work ? work(step) : Promise.resolve({ outcome: 'unknown kind' });
        return (step.kind === 'click' || step.kind === 'navigate' ? started
                                                                   : deadline(started))
          .then(undefined, function (failure) { return { outcome: 'threw', value: text(failure) }; })
          .then(function (result) {
            return e2e.report('step', { id: step.id, result: JSON.stringify(result) });
          });
      });
    }
    return chain.then(function () { return e2e.report('plan-done'); });
  }

  window.bridgeProbe = { seen: seen, run: run };
  const plan = e2e.params.get('plan');
  if (plan) {
    window.addEventListener('load', function () { run(JSON.parse(plan)); });
  }
})();
