// The soak page's calls and checks (soak_bench.html, soak_bench_posted.html), used by
// bench/soak/soak_bench.py, not by a test. Makes `calls` bridge calls, `inflight` at
// a time, of a fixed mix (app, window, path and event commands, a refused command, the channel
// data fetch), and checks each answer against what that very call must return; then `burst`
// calls sent all at once, checked the same way. Meanwhile the window menu's items stream
// channel messages as the benchmark presses their accelerators: Ctrl+1 a message below the
// direct-send limit, Ctrl+2 one above it (fetched from the channel data queue), Ctrl+9 the
// end of the presses.
// Reports: 'ready' once the menu is shown, 'progress' (calls) every `progress` calls, 'soak'
// and 'burst' with their tallies as json, 'failed' with the error.
(function () {
  'use strict';
  const ev = window.events;
  const bridge = window.__BRIDGE_INTERNALS__;
  const params = e2e.params;
  function number(name, fallback) { return Number(params.get(name) || fallback); }
  const CALLS = number('calls', 100000);
  const BURST = number('burst', 10000);
  const INFLIGHT = number('inflight', 16);
  const PROGRESS = number('progress', 5000);
  // An answer that has not come by then is lost; a late one is counted apart.
  const LOST_AFTER_MS = 30000;
  const REFUSED = 'plugin:window|set_title';
  const REFUSAL = 'Command ' + REFUSED + ' not allowed by ACL';
  const FETCH = 'plugin:__BRIDGE_CHANNEL__|fetch';
  // An id the channel data queue never hands out in a run this short.
  const NEVER_QUEUED = {headers: {'Bridge-Channel-Id': '4294967295'}};
  const SMALL_ID = 'soak-small';
  // As JSON text this is longer than a channel message that is evaluated directly.
  const LARGE_ID = 'L'.repeat(9000);

  function newTally() {
    return {calls: 0, answered: 0, lost: 0, late: 0, misrouted: 0, refused: 0,
            refusedAsExpected: 0, emits: 0, deliveries: 0, deliveriesLost: 0,
            deliveriesDuplicated: 0, deliveriesMisrouted: 0, duplicated: 0, mismatches: []};
  }
  let tally = newTally();
  const reference = {};

  function mismatch(what, outcome) {
    tally.misrouted += 1;
    if (tally.mismatches.length < 5) {
      tally.mismatches.push({call: what, outcome: ev.clone(outcome)});
    }
  }

  // One call; resolves with {ok, value} when answered, {lost: true} when its time is up.
  function call(cmd, args, options) {
    const counted = tally;
    counted.calls += 1;
    return new Promise(function (resolve) {
      let settled = false;
      const timer = setTimeout(function () {
        settled = true;
        counted.lost += 1;
        resolve({lost: true});
      }, LOST_AFTER_MS);
      function answer(ok, value) {
        if (settled) {
          counted.late += 1;
          return;
        }
        settled = true;
        clearTimeout(timer);
        counted.answered += 1;
        if (counted.answered % PROGRESS === 0 && counted === soakTally) {
          e2e.report('progress', {calls: String(counted.answered)});
        }
        resolve({ok: ok, value: value});
      }
      bridge.invoke(cmd, args, options).then(function (value) { answer(true, value); },
                                              function (error) { answer(false, error); });
    });
  }

  // The call's answer must be exactly `expected` (compared as JSON text), resolved or rejected.
  function expect(what, outcome, ok, expected) {
    if (outcome.lost) return;
    if (outcome.ok !== ok || JSON.stringify(outcome.value) !== JSON.stringify(expected)) {
      mismatch(what, outcome);
    }
  }

  function refused(outcome) {
    tally.refused += 1;
    if (!outcome.lost && !outcome.ok && outcome.value === REFUSAL) tally.refusedAsExpected += 1;
    expect('refused', outcome, false, REFUSAL);
  }

  // Emissions of 'soak/all', by payload id: each must reach the standing listener once.
  const emitted = new Map();
  function onAll(data) {
    const id = data.payload && data.payload.id;
    const count = emitted.get(id);
    if (count === undefined) tally.deliveriesMisrouted += 1;
    else if (count === 1) tally.deliveriesDuplicated += 1;
    else emitted.set(id, 1);
  }

  // Waits until every delivery of an earlier emission has run here, then settles the tally.
  async function settleDeliveries(counted) {
    await ev.sync();
    for (const count of emitted.values()) {
      if (count === 1) counted.deliveries += 1;
      else counted.deliveriesLost += 1;
    }
    emitted.clear();
  }

  function emitToAll(i) {
    emitted.set(i, 0);
    tally.emits += 1;
    return call('plugin:event|emit', {event: 'soak/all', payload: {id: i}});
  }

  // The single calls of the mix, each with the one answer it may get.
  const single = [
    async function (i) { expect('version', await call('plugin:app|version'), true, reference.version); },
    async function (i) { expect('name', await call('plugin:app|name'), true, reference.name); },
    async function (i) {
      expect('inner_size', await call('plugin:window|inner_size'), true, reference.size);
    },
    async function (i) { expect('title', await call('plugin:window|title'), true, reference.title); },
    async function (i) {
      expect('join', await call('plugin:path|join', {paths: ['soak', String(i)]}), true,
             'soak/' + i);
    },
    async function (i) { expect('emit', await emitToAll(i), true, null); },
    async function (i) { refused(await call(REFUSED, {title: 'soak ' + i})); },
    async function (i) {
      expect('fetch', await call(FETCH, null, NEVER_QUEUED), false, 'data not found');
    },
    async function (i) {
      expect('basename', await call('plugin:path|basename', {path: 'a/b/soak-' + i}), true,
             'soak-' + i);
    },
  ];

  // listen, emit, wait for the delivery, unlisten: on an event of the worker's own, so that the
  // one listener sees only its own emission.
  async function listenCycle(i, worker) {
    const event = 'soak/own/' + worker;
    let got = 0;
    let arrived = null;
    const delivered = new Promise(function (resolve) { arrived = resolve; });
    const handler = bridge.transformCallback(function (data) {
      if (data.payload && data.payload.id === i) {
        got += 1;
        if (got > 1) tally.deliveriesDuplicated += 1;
        arrived();
      } else {
        tally.deliveriesMisrouted += 1;
      }
    });
    const listened = await call('plugin:event|listen', {event: event, target: {kind: 'Any'},
                                                         handler: handler});
    if (!listened.lost && !(listened.ok && Number.isInteger(listened.value))) {
      mismatch('listen', listened);
    }
    tally.emits += 1;
    expect('own emit', await call('plugin:event|emit', {event: event, payload: {id: i}}), true,
           null);
    let timer = null;
    await Promise.race([delivered, new Promise(function (resolve) {
      timer = setTimeout(resolve, LOST_AFTER_MS);
    })]);
    clearTimeout(timer);
    if (got) tally.deliveries += 1;
    else tally.deliveriesLost += 1;
    if (listened.ok) {
      expect('unlisten', await call('plugin:event|unlisten', {event: event,
                                                             eventId: listened.value}), true,
             null);
    }
    bridge.unregisterCallback(handler);
  }

  const steps = single.concat([listenCycle]);

  const soakTally = tally;
  async function soak() {
    let step = 0;
    async function worker(index) {
      while (soakTally.calls < CALLS) {
        const i = step++;
        await steps[i % steps.length](i, index);
      }
    }
    const start = performance.now();
    const workers = [];
    for (let w = 0; w < INFLIGHT; ++w) workers.push(worker(w));
    await Promise.all(workers);
    soakTally.ms = performance.now() - start;
    await settleDeliveries(soakTally);
  }

  // Every call of the burst is sent before any answer is awaited.
  async function burst() {
    tally = newTally();
    const start = performance.now();
    const pending = [];
    for (let i = 0; i < BURST; ++i) pending.push(single[i % single.length](CALLS + i));
    await Promise.all(pending);
    tally.ms = performance.now() - start;
    await settleDeliveries(tally);
    return tally;
  }

  // Channel messages of the window menu's items: each message once, with the item's own id.
  const channels = {};
  function channel(name, id) {
    const seen = new Set();
    const state = {received: 0, duplicated: 0, misrouted: 0, ended: false};
    channels[name] = state;
    return '__CHANNEL__:' + bridge.transformCallback(function (m) {
      if (m.end) {
        state.ended = true;
        return;
      }
      if (seen.has(m.index)) state.duplicated += 1;
      else if (m.message !== id) state.misrouted += 1;
      else state.received += 1;
      seen.add(m.index);
    });
  }

  async function showMenu() {
    const item = function (id, key, name) {
      return {kind: 'MenuItem', id: id, text: name, accelerator: key, handler: channel(name, id)};
    };
    const made = await ev.invoke('plugin:menu|new', {kind: 'Menu', options: {id: 'soak-bar',
      items: [{kind: 'Submenu', text: 'Soak', items: [
        item(SMALL_ID, 'Ctrl+1', 'small'), item(LARGE_ID, 'Ctrl+2', 'large'),
        item('soak-done', 'Ctrl+9', 'done')]}]}});
    await ev.invoke('plugin:menu|set_as_window_menu', {rid: made[0], kind: 'Menu'});
  }

  // Once the presses are over, the last large message may still be on its way through the
  // queue: the counts must stand still for a while.
  async function channelCounts() {
    await ev.until(function () { return channels.done.received > 0; }, 'the end of the presses',
                   600000);
    let last = '';
    let stillSince = Date.now();
    await ev.until(function () {
      const now = JSON.stringify(channels);
      if (now !== last) {
        last = now;
        stillSince = Date.now();
      }
      return Date.now() - stillSince > 1000;
    }, 'the channel messages to stop', 60000);
    return {small: channels.small, large: channels.large};
  }

  async function run() {
    await showMenu();
    await ev.listen('soak/all', ev.targets.Any, onAll);
    // Layout settles once the menu bar is in: the window's answers are taken after it.
    await new Promise(function (resolve) { setTimeout(resolve, 500); });
    reference.version = await ev.invoke('plugin:app|version');
    reference.name = await ev.invoke('plugin:app|name');
    reference.size = await ev.invoke('plugin:window|inner_size');
    reference.title = await ev.invoke('plugin:window|title');
    ev.report('ready', reference);
    await soak();
    soakTally.channels = await channelCounts();
    soakTally.duplicated = countDuplicates();
    await ev.report('soak', soakTally);
    const burstTally = await burst();
    burstTally.duplicated = countDuplicates() - soakTally.duplicated;
    await ev.report('burst', burstTally);
  }

  // A reply for a callback that is already gone: the page runtime warns of it.
  function countDuplicates() {
    return ev.warnings.filter(function (w) { return w.includes("Couldn't find callback id"); })
      .length;
  }

  window.addEventListener('load', function () {
    run().catch(function (error) { ev.report('failed', String(error && error.stack || error)); });
  });
})();
