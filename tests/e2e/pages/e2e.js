// Lets a test page tell the test what it sees. Every report is a fetch of /report on the page's
// own host, which the stand-in service records: the test reads nothing else out of the page.
(function () {
  'use strict';
  const params = new URLSearchParams(location.search);
  const doc = Math.random().toString(36).slice(2, 10);
  const isTop = window.top === window;

  function report(ev, data) {
    const fields = Object.assign({ev: ev, doc: doc, top: String(isTop)}, data || {});
    if (params.has('tag')) fields.tag = params.get('tag');
    return fetch('/report?' + new URLSearchParams(fields), {cache: 'no-store'}).catch(function () {});
  }

  window.e2e = {
    doc: doc,
    params: params,
    report: report,
    // Whether the program's link hook has run in this page; a page may replace this test.
    hooked: function () { return Boolean(window._kmDesktopHooked); },
  };

  // Every click the page receives, before the document (and so the link hook) sees it.
  window.addEventListener('click', function (e) {
    report('clicked', {x: String(e.clientX), y: String(e.clientY)});
  }, true);

  window.addEventListener('load', function () {
    report('load', {href: location.href, title: document.title});
    if (!isTop) return;
    setInterval(function () { report('beat'); }, 250);
    const poll = setInterval(function () {
      if (window.e2e.hooked()) {
        clearInterval(poll);
        report('hooked', {href: location.href});
      }
    }, 50);
  });
})();
