// The desktop self-check. Loaded in the Keymoor window, it calls a command or a few of every
// plug-in of the page bridge over both transports of the page-side sender, follows a foreign
// link, a sub-domain link and window.open, and shows one table of what passed. A row passes only
// on evidence the page can hold: an answer it checked, a policy report, the demo server's record
// of a browser loading an address, the program's link hook in a document.
//
// One run is three documents of the window, one after the other, named by the run id in the
// query; the demo server keeps every result of the run, so that the last one shows them all:
//   /selfcheck              the service's page: the plug-ins over the protocol endpoint, the
//                           foreign link, window.open and then a click on a sub-domain link
//   account.<host>/selfcheck/subdomain
//                           the sub-domain's page, in the window and without a bridge
//   /selfcheck/posted       the service's page behind a policy that blocks the endpoint: the
//                           plug-ins over posted messages, then the whole table
(function () {
  'use strict';

  // All the sender lets a page see of its road: the warning it gives once it falls back to
  // posted messages, and the policy's report of the request it was refused. Both are watched
  // before the first call.
  const FALLBACK =
      'IPC custom protocol failed, Bridge will now use the postMessage interface instead';
  const senderWarnings = [];
  const violations = [];
  const consoleWarn = console.warn;
  console.warn = function () {
    senderWarnings.push(Array.prototype.map.call(arguments, String).join(' '));
    return consoleWarn.apply(console, arguments);
  };
  document.addEventListener('securitypolicyviolation', function (event) {
    violations.push({directive: event.effectiveDirective || event.violatedDirective,
                     blocked: event.blockedURI});
  });

  // A browser that starts cold on a machine's first run takes its time.
  const WAIT_MS = 45000;
  const TRANSPORT = {protocol: 'protocol endpoint', posted: 'posted messages', none: '—'};
  const bridge = window.__BRIDGE_INTERNALS__;
  const stage = {'/selfcheck/posted': 'posted', '/selfcheck/subdomain': 'subdomain'}[
      location.pathname] || 'protocol';
  const serviceHost = location.host.replace(/^account\./, '');
  const rows = [];
  let loopback = '';

  const params = new URLSearchParams(location.search);
  let run = params.get('run');
  if (!/^[a-z0-9]{1,32}$/.test(run || '')) {
    run = Math.random().toString(36).slice(2, 10);
    history.replaceState(null, '', location.pathname + '?run=' + run);
  }

  // -- helpers --------------------------------------------------------------------------------
  function show(value) {
    return typeof value === 'string' ? value : JSON.stringify(value);
  }

  function message(failure) {
    return failure instanceof Error ? failure.message : show(failure);
  }

  function must(condition, text) {
    if (!condition) throw new Error(text);
  }

  function sleep(ms) {
    return new Promise(function (resolve) { setTimeout(resolve, ms); });
  }

  // Resolves with test()'s first truthy value; fails after `ms` saying what did not come. A test
  // that fails is tried again: the engine drops the page's requests in flight when the window
  // refuses a navigation, as it does for every link it hands to the browser.
  async function within(ms, what, test) {
    const deadline = Date.now() + ms;
    let lastFailure = '';
    for (;;) {
      try {
        const value = await test();
        if (value) return value;
      } catch (failure) {
        lastFailure = ' (last try: ' + message(failure) + ')';
      }
      if (Date.now() > deadline) {
        throw new Error(what + ' in ' + ms / 1000 + ' s' + lastFailure);
      }
      await sleep(200);
    }
  }

  function invoke(command, args) {
    must(bridge, 'this page has no bridge');
    return bridge.invoke(command, args);
  }

  // A call's refusal as its text, for the checks whose answer is a refusal.
  function refusal(promise) {
    return promise.then(function (value) { return 'answered ' + show(value); },
                        function (error) { return show(error); });
  }

  function api(name, body) {
    const init = {cache: 'no-store'};
    if (body !== undefined) {
      init.method = 'POST';
      init.headers = {'Content-Type': 'application/json'};
      init.body = JSON.stringify(body);
    }
    return fetch('/selfcheck/api/' + name + '?run=' + run, init).then(function (response) {
      if (!response.ok) throw new Error('the demo server answered ' + response.status);
      return response.status === 204 ? null : response.json();
    });
  }

  // The address the checks hand to the default browser: outside the service for the program,
  // and still the demo server, which records the browser's load of it.
  function launchAddress(check) {
    return loopback + '/selfcheck/launched?run=' + run + '&check=' + check;
  }

  // Starts watching for a browser's load of the check's address, before the page acts; the
  // function it answers waits for one load more than there were. A page run again (a reload)
  // must not pass on a load that an earlier run caused.
  async function watchLaunch(check) {
    function loads(report) {
      return report.launches.filter(function (launch) { return launch.check === check; });
    }
    const before = loads(await api('run')).length;
    return function () {
      return within(WAIT_MS, 'no browser loaded ' + launchAddress(check), async function () {
        return loads(await api('run'))[before];
      });
    };
  }

  function fellBack() {
    return senderWarnings.some(function (warning) { return warning.startsWith(FALLBACK); });
  }

  function addLink(href, text) {
    const link = document.createElement('a');
    link.href = href;
    link.textContent = text;
    document.getElementById('links').appendChild(link);
    return link;
  }

  // -- the table ------------------------------------------------------------------------------
  function showRow(row) {
    const tr = document.createElement('tr');
    tr.className = row.pass ? 'pass' : 'fail';
    for (const text of [row.check, row.transport, row.pass ? 'pass' : 'FAIL', row.detail]) {
      const td = document.createElement('td');
      td.textContent = text;
      tr.appendChild(td);
    }
    document.querySelector('#checks tbody').appendChild(tr);
  }

  function shownRows() {
    return Array.from(document.querySelectorAll('#checks tbody tr'), function (tr) {
      const cells = Array.from(tr.cells, function (td) { return td.textContent; });
      return {check: cells[0], transport: cells[1], pass: cells[2] === 'pass', detail: cells[3]};
    });
  }

  function setStage(text) {
    document.getElementById('stage').textContent = text;
  }

  async function check(name, transport, body) {
    let row;
    try {
      row = {check: name, transport: transport, pass: true, detail: String(await body())};
    } catch (failure) {
      row = {check: name, transport: transport, pass: false, detail: message(failure)};
    }
    rows.push(row);
    showRow(row);
  }

  // -- the plug-ins ---------------------------------------------------------------------------
  function pixels(width, height, rgba) {
    const data = [];
    for (let i = 0; i < width * height; ++i) data.push.apply(data, rgba);
    return data;
  }

  function monitorText(monitor) {
    return monitor.size.width + '×' + monitor.size.height + ' at scale ' + monitor.scaleFactor;
  }

  // One command or a few of every plug-in, each leaving things as they were.
  function pluginChecks() {
    let imageRid;
    const tag = run + '-' + stage;
    return [
      ['app: name, version', async function () {
        const name = await invoke('plugin:app|name');
        const version = await invoke('plugin:app|version');
        must(name === 'Keymoor', 'the name is ' + show(name));
        must(/^\d+\.\d+\.\d+/.test(version), 'the version is ' + show(version));
        return name + ' ' + version;
      }],
      ['window: monitors', async function () {
        const monitors = await invoke('plugin:window|available_monitors');
        must(Array.isArray(monitors) && monitors.length > 0, 'no monitors: ' + show(monitors));
        for (const monitor of monitors) {
          must(monitor.size.width > 0 && monitor.size.height > 0 && monitor.scaleFactor > 0,
               'a monitor without a size: ' + show(monitor));
        }
        const current = await invoke('plugin:window|current_monitor');
        must(current && monitors.some(function (m) { return show(m) === show(current); }),
             'this window\'s monitor is none of them: ' + show(current));
        return monitors.length + ' monitor(s); this window is on ' + monitorText(current);
      }],
      ['webview: size', async function () {
        const size = await invoke('plugin:webview|webview_size');
        const width = Math.round(window.innerWidth * window.devicePixelRatio);
        const height = Math.round(window.innerHeight * window.devicePixelRatio);
        // The page knows its size in whole CSS pixels only, so at a scale of 1.5 its physical
        // size is known to a pixel or two.
        const slack = Math.ceil(window.devicePixelRatio);
        must(Math.abs(size.width - width) <= slack && Math.abs(size.height - height) <= slack,
             'the web view is ' + show(size) + ', the page sees ' + width + '×' + height);
        return size.width + '×' + size.height + ' pixels, as the page sees itself';
      }],
      ['event: listen, emit, unlisten', async function () {
        let delivered = null;
        const handler = bridge.transformCallback(function (event) { delivered = event; });
        const eventId = await invoke('plugin:event|listen', {
          event: 'selfcheck/ping', target: {kind: 'Any'}, handler: handler,
        });
        await invoke('plugin:event|emit', {event: 'selfcheck/ping', payload: {tag: tag}});
        await within(WAIT_MS, 'the emitted event did not come back', function () {
          return delivered;
        });
        await invoke('plugin:event|unlisten', {event: 'selfcheck/ping', eventId: eventId});
        bridge.unregisterCallback(handler);
        must(delivered.payload && delivered.payload.tag === tag,
             'the event came back as ' + show(delivered));
        return 'the emitted event came back to its listener with its payload';
      }],
      ['path: app data folder', async function () {
        const identifier = await invoke('plugin:app|identifier');
        // 15: the program's own folder of local application data.
        const folder = await invoke('plugin:path|resolve_directory', {directory: 15});
        const sep = bridge.plugins.path.sep;
        must(typeof folder === 'string' && folder.endsWith(sep + identifier),
             show(folder) + ' is not a folder named ' + identifier);
        return folder;
      }],
      ['image: new, size, rgba', async function () {
        const rgba = [255, 0, 0, 255, 0, 0, 255, 128];
        imageRid = await invoke('plugin:image|new', {rgba: rgba, width: 2, height: 1});
        const size = await invoke('plugin:image|size', {rid: imageRid});
        const back = await invoke('plugin:image|rgba', {rid: imageRid});
        must(size.width === 2 && size.height === 1, 'the image is ' + show(size));
        must(show(back) === show(rgba), 'its pixels came back as ' + show(back));
        return 'a 2×1 image, rid ' + imageRid + ', and its pixels back';
      }],
      ['resources: close', async function () {
        must(imageRid !== undefined, 'there is no image to close');
        const closed = await invoke('plugin:resources|close', {rid: imageRid});
        must(closed === null, 'close answered ' + show(closed));
        const after = await refusal(invoke('plugin:image|size', {rid: imageRid}));
        const expected = 'The resource id ' + imageRid + ' is invalid.';
        must(after === expected, 'the closed image: ' + after);
        return 'closed the image; after that: ' + after;
      }],
      ['menu: new, items, text', async function () {
        const [rid] = await invoke('plugin:menu|new', {kind: 'Menu', options: {items: [
          {kind: 'MenuItem', id: 'selfcheck', text: 'Self-check'},
          {kind: 'Predefined', item: 'Separator'},
        ]}});
        const items = await invoke('plugin:menu|items', {rid: rid, kind: 'Menu'});
        must(items.length === 2 && items[0][1] === 'selfcheck' && items[0][2] === 'MenuItem' &&
             items[1][2] === 'Predefined', 'the menu holds ' + show(items));
        const text = await invoke('plugin:menu|text', {rid: items[0][0], kind: 'MenuItem'});
        must(text === 'Self-check', 'the item\'s text is ' + show(text));
        for (const id of [rid, items[0][0], items[1][0]]) {
          await invoke('plugin:resources|close', {rid: id});
        }
        return 'a menu of an item and a separator, read back and dropped';
      }],
      ['tray: new, get_by_id, remove_by_id', async function () {
        let ended = false;
        const channel = bridge.transformCallback(function (message) {
          if (message && message.end) ended = true;
        });
        const id = 'selfcheck-' + tag;
        const [rid, trayId] = await invoke('plugin:tray|new', {
          options: {id: id, tooltip: 'Keymoor self-check',
                    icon: {rgba: pixels(16, 16, [42, 111, 78, 255]), width: 16, height: 16}},
          handler: '__CHANNEL__:' + channel,
        });
        must(trayId === id, 'the icon\'s id is ' + show(trayId));
        const found = await invoke('plugin:tray|get_by_id', {id: id});
        must(found === rid, 'get_by_id found ' + show(found) + ' for rid ' + rid);
        const removed = await invoke('plugin:tray|remove_by_id', {id: id});
        must(removed === null, 'remove_by_id answered ' + show(removed));
        await within(WAIT_MS, 'the icon\'s channel did not end', function () { return ended; });
        await invoke('plugin:resources|close', {rid: rid});
        return 'an icon in the notification area, found and removed; its channel ended';
      }],
      ['shell: open', async function () {
        const name = 'shell-open-' + stage;
        const loaded = await watchLaunch(name);
        const opened = await invoke('plugin:shell|open', {path: launchAddress(name)});
        must(opened === null, 'open answered ' + show(opened));
        const launch = await loaded();
        return 'the default browser loaded it (' + launch.userAgent + ')';
      }],
    ];
  }

  async function checkPlugins(transport) {
    for (const [name, body] of pluginChecks()) {
      await check(name, TRANSPORT[transport], async function () {
        const detail = await body();
        // The transport column is a claim too: the sender must have taken that road.
        if (transport === 'protocol') must(!fellBack(), 'answered, but as a posted message');
        else must(fellBack(), 'answered, but the sender never left the protocol endpoint');
        return detail;
      });
    }
  }

  // What the sender's road was: the endpoint's address, and for the posted road the policy's
  // report that the request to it was refused.
  function endpointRefused(blocked) {
    const endpoint = bridge.convertFileSrc('', 'ipc');
    const scheme = endpoint.slice(0, endpoint.indexOf(':'));
    const schemeAndHost = endpoint.slice(0, endpoint.indexOf('/', scheme.length + 3));
    return blocked === scheme || blocked.startsWith(schemeAndHost);
  }

  function checkTransport(transport) {
    return check('page-side sender', TRANSPORT[transport], function () {
      must(bridge, 'this page has no bridge');
      const endpoint = bridge.convertFileSrc('', 'ipc');
      const refused = violations.filter(function (v) {
        return v.directive.startsWith('connect-src') && endpointRefused(v.blocked);
      });
      if (transport === 'protocol') {
        must(!fellBack(), 'the sender fell back to posted messages');
        must(violations.length === 0, 'the page\'s policy refused ' + show(violations));
        return 'every call above went to ' + endpoint;
      }
      must(refused.length > 0, 'the page\'s policy refused nothing of ' + endpoint + ': ' +
           show(violations));
      must(fellBack(), 'the sender never said it fell back');
      return 'the policy refused ' + refused[0].blocked + '; every call above was posted';
    });
  }

  // -- links ----------------------------------------------------------------------------------
  function hooked() {
    return within(WAIT_MS, 'the program\'s link hook did not come into this page', function () {
      return window._kmDesktopHooked;
    });
  }

  async function checkLinks() {
    await check('foreign link', TRANSPORT.none, async function () {
      await hooked();
      const before = location.href;
      const loaded = await watchLaunch('foreign-link');
      addLink(launchAddress('foreign-link'), 'A foreign link').click();
      const launch = await loaded();
      must(location.href === before, 'this page went to ' + location.href);
      return 'the default browser loaded it (' + launch.userAgent + '); this page stayed';
    });
    await check('window.open', TRANSPORT.none, async function () {
      await hooked();
      const loaded = await watchLaunch('window-open');
      const opened = window.open(launchAddress('window-open'));
      must(opened === null, 'window.open answered a window');
      const launch = await loaded();
      const windows = await invoke('plugin:window|get_all_windows');
      must(windows.length === 1, 'the program has the windows ' + show(windows));
      return 'the default browser loaded it (' + launch.userAgent + '); no second window';
    });
  }

  // -- the stages -----------------------------------------------------------------------------
  async function protocolStage() {
    setStage('Run ' + run + ': the plug-ins over the protocol endpoint, then the links.');
    await checkPlugins('protocol');
    await checkTransport('protocol');
    await checkLinks();
    await api('rows', rows);
    await hooked();
    setStage('Run ' + run + ': following a link to the sub-domain account.' + serviceHost + '…');
    addLink(location.protocol + '//account.' + serviceHost + '/selfcheck/subdomain?run=' + run,
            'A sub-domain link').click();
    // The window follows the link and this document goes; still being here means it did not.
    await sleep(WAIT_MS);
    await check('sub-domain link', TRANSPORT.none, function () {
      throw new Error('the window stayed on this page ' + WAIT_MS / 1000 + ' s after the click');
    });
    await finish();
  }

  async function subdomainStage() {
    setStage('Run ' + run + ': the sub-domain\'s page.');
    await check('sub-domain link', TRANSPORT.none, async function () {
      await hooked();
      must(window.top === window, 'this page is in a frame');
      return location.host + ' opened in the Keymoor window (its link hook in place)';
    });
    await check('sub-domain page: no bridge', TRANSPORT.none, function () {
      const found = ['__BRIDGE_INTERNALS__', 'ipc'].filter(function (name) {
        return name in window;
      });
      must(found.length === 0, 'the page has ' + found.join(', '));
      return 'neither __BRIDGE_INTERNALS__ nor window.ipc: the bridge is the service\'s alone';
    });
    await api('rows', rows);
    if (rows.every(function (row) { return row.pass; })) {
      location.href = location.protocol + '//' + serviceHost + '/selfcheck/posted?run=' + run;
    } else {
      await finish();
    }
  }

  async function postedStage() {
    setStage('Run ' + run + ': the plug-ins over posted messages, behind a policy that blocks ' +
             'the protocol endpoint.');
    await checkPlugins('posted');
    await checkTransport('posted');
    await finish();
  }

  // Shows every result of the run, says how many passed, and tells the demo server what the
  // window shows.
  async function finish() {
    await api('rows', rows);
    const all = (await api('run')).rows;
    document.querySelector('#checks tbody').textContent = '';
    all.forEach(showRow);
    const failed = all.filter(function (row) { return !row.pass; }).length;
    const summary = failed === 0 ? 'all ' + all.length + ' checks passed'
                                 : failed + ' of ' + all.length + ' checks failed';
    document.getElementById('summary').textContent = 'Desktop self-check: ' + summary;
    document.body.classList.add(failed === 0 ? 'passed' : 'failed');
    setStage('Run ' + run + ', served from ' + serviceHost + '.');
    // Once the second frame after the change is painted, the table is on the screen.
    await new Promise(function (resolve) {
      requestAnimationFrame(function () { requestAnimationFrame(resolve); });
    });
    await api('shown', {summary: summary, rows: shownRows()});
  }

  async function start() {
    try {
      loopback = (await api('run')).loopback;
      if (stage === 'posted') await postedStage();
      else if (stage === 'subdomain') await subdomainStage();
      else await protocolStage();
    } catch (failure) {
      document.getElementById('summary').textContent = 'Desktop self-check: stopped';
      setStage('The self-check stopped: ' + message(failure));
    }
  }

  start();
})();
