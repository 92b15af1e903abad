// The page's half of the browser platform (included before the program's own script): the player's
// folder kept in IndexedDB, HTTP through fetch, web views as iframes over the canvas.

// ---- Storage ------------------------------------------------------------------------------------
// The documents folder lives in memory and is copied to IndexedDB (emscripten's IDBFS). One copy is
// one IndexedDB transaction, so a tab closed while it runs leaves the previous copy whole. The
// temporary folder (pictures downloaded once, as on the desktop's cache folder) is kept the same
// way, so a picture fetched on one visit is not fetched again on the next. A copy
// starts right after every file the game renames into place (its atomic writes) or deletes, and
// every request to the network waits for the copy of what was written before it: nothing the
// server hears of is lost on the device.
Module.bloomreapStorage = (function () {
  var root = "/documents";
  var kept = [root, "/temporary"];
  var state = {ready: false, usable: false, running: false, changed: false, waiters: [], timer: null};
  function under(path) {
    return kept.some(function (folder) { return path === folder || path.indexOf(folder + "/") === 0; });
  }
  function pump() {
    if (state.running || !state.changed || !state.usable) {
      if (!state.usable) { state.waiters.splice(0).forEach(function (w) { w(); }); }
      return;
    }
    state.changed = false;
    var waiting = state.waiters.splice(0);
    state.running = true;
    FS.syncfs(false, function (error) {
      state.running = false;
      if (error) console.error("storage: could not save the player's files", error);
      waiting.forEach(function (w) { w(); });
      pump();
    });
  }
  function changed() {
    state.changed = true;
    if (state.timer === null) state.timer = setTimeout(function () { state.timer = null; pump(); }, 0);
  }
  return {
    root: root,
    // Mounts the folders and, once this is the only tab running the game, reads them back from
    // IndexedDB; the program starts when that is done.
    mount: function () {
      kept.forEach(function (folder) {
        FS.mkdir(folder);
        FS.mount(IDBFS, {}, folder);
      });
      addRunDependency("bloomreap-storage");
      Module.bloomreapTab.whenOnly(read);
    },
    // Resolves once everything written so far is in IndexedDB.
    flushed: function () {
      if (!state.ready || !state.usable || (!state.changed && !state.running)) return Promise.resolve();
      return new Promise(function (resolve) {
        state.waiters.push(resolve);
        state.changed = true;
        pump();
      });
    },
    // Files written in place (not renamed) are caught here: when the tab goes away, and now and then.
    saveNow: function () { changed(); }
  };
  function read() {
    FS.syncfs(true, function (error) {
      // A folder that cannot be read back is never copied over the stored one: the game runs on
      // an empty folder of its own and the stored files stay as they are for the next visit.
      state.usable = !error;
      if (error) console.error("storage: could not read the player's files back; nothing will be saved", error);
      state.ready = true;
      // The file system's own operations, watched (its tracking hooks exist only in debug builds).
      ["rename", "unlink", "rmdir"].forEach(function (name) {
        var operation = FS[name];
        FS[name] = function (path, other) {
          var result = operation.apply(FS, arguments);
          if (under(String(path)) ||
              (name === "rename" && under(String(other)))) changed();
          return result;
        };
      });
      removeRunDependency("bloomreap-storage");
    });
  }
})();

// One game per browser: every tab of the site copies the player's folder whole into IndexedDB, so
// two running at once would overwrite each other's progress and hearts journal. A tab starts only
// while it holds the site's lock (the Web Locks API, which the browser releases when the tab
// closes or crashes), or, where there are no Web Locks, while no other tab answers it; a second tab
// says so and starts by itself once the first one has gone.
Module.bloomreapTab = {
  lockName: "bloomreap-player-folder",
  whenOnly: function (start) {
    var tab = this;
    if (!navigator.locks) {
      // Web Locks need a secure context (https, or localhost): a page from a LAN address over http
      // asks the other tabs instead.
      if (typeof BroadcastChannel !== "undefined") return tab.askOtherTabs(start);
      console.warn("storage: this page cannot tell whether another tab runs the game");
      start();
      return;
    }
    var held = function () { tab.showWaiting(false); start(); return new Promise(function () {}); };
    navigator.locks.request(tab.lockName, {ifAvailable: true}, function (lock) {
      if (lock) return held();
      tab.showWaiting(true);
      navigator.locks.request(tab.lockName, held);
    });
  },
  // Without Web Locks: the site's tabs ask each other over a BroadcastChannel. A running tab answers
  // every question; a tab that hears an answer waits and asks again each second, so it starts once the
  // running one has gone, closed or crashed. Unlike the lock, two tabs opened in the same instant can
  // both start.
  askOtherTabs: function (start) {
    var tab = this, channel = new BroadcastChannel(tab.lockName), running = false, answered = false;
    channel.onmessage = function (event) {
      if (event.data === "who runs the game?" && running) channel.postMessage("this tab");
      else if (event.data === "this tab") answered = true;
    };
    (function ask() {
      answered = false;
      channel.postMessage("who runs the game?");
      setTimeout(function () {
        if (answered) {
          tab.showWaiting(true);
          setTimeout(ask, 1000);
          return;
        }
        running = true;
        tab.showWaiting(false);
        start();
      }, 300);
    })();
  },
  showWaiting: function (waiting) {
    var notice = document.getElementById("bloomreap-other-tab");
    if (!waiting) { if (notice) notice.remove(); return; }
    if (notice) return;
    notice = document.createElement("div");
    notice.id = "bloomreap-other-tab";
    notice.style.cssText = "position:fixed;left:10%;right:10%;top:40%;text-align:center;color:#eee;" +
                           "font:18px/1.6 sans-serif;z-index:10";
    notice.textContent = "游戏已在另一个标签页中打开。关闭那个标签页后，这里会自动开始。";
    document.body.appendChild(notice);
  }
};

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  Module.bloomreapStorage.mount();
});
setInterval(function () { if (Module.bloomreapStorage) Module.bloomreapStorage.saveNow(); }, 5000);
addEventListener("visibilitychange", function () {
  if (document.visibilityState === "hidden") Module.bloomreapStorage.saveNow();
});
addEventListener("pagehide", function () { Module.bloomreapStorage.saveNow(); });

// ---- HTTP ---------------------------------------------------------------------------------------
Module.bloomreapFetches = {};
function bloomreapCText(text) {
  if (text === null || text === undefined) return 0;
  var size = lengthBytesUTF8(text) + 1, pointer = _malloc(size);
  stringToUTF8(text, pointer, size);
  return pointer;
}
// A reply's body is read as it arrives and cut off past maxBody (the cap of its kind, as on the
// desktop): an endless or huge reply fails instead of filling the tab's memory.
function bloomreapReadCapped(reply, maxBody, controller) {
  var announced = Number(reply.headers.get("content-length"));
  if (announced > maxBody) { controller.abort(); return Promise.reject(new Error("reply body over its cap")); }
  if (!reply.body || !reply.body.getReader) {
    return reply.arrayBuffer().then(function (buffer) {
      if (buffer.byteLength > maxBody) throw new Error("reply body over its cap");
      return new Uint8Array(buffer);
    });
  }
  var reader = reply.body.getReader(), chunks = [], total = 0;
  function next() {
    return reader.read().then(function (step) {
      if (step.done) {
        var bytes = new Uint8Array(total), at = 0;
        chunks.forEach(function (chunk) { bytes.set(chunk, at); at += chunk.length; });
        return bytes;
      }
      total += step.value.length;
      if (total > maxBody) { controller.abort(); throw new Error("reply body over its cap"); }
      chunks.push(step.value);
      return next();
    });
  }
  return next();
}
Module.bloomreapFetch = function (id, method, url, headers, body, timeoutMs, follow, maxBody) {
  var controller = new AbortController();
  var entry = {controller: controller, timer: null, timedOut: false};
  Module.bloomreapFetches[id] = entry;
  if (timeoutMs > 0) entry.timer = setTimeout(function () { entry.timedOut = true; controller.abort(); }, timeoutMs);
  function done(status, isError, bytes, headerList, finalUrl, error) {
    if (Module.bloomreapFetches[id] !== entry) return;  // cancelled
    delete Module.bloomreapFetches[id];
    if (entry.timer !== null) clearTimeout(entry.timer);
    var pointer = 0, length = 0;
    if (bytes && bytes.length > 0) {
      length = bytes.length;
      pointer = _malloc(length);
      HEAPU8.set(bytes, pointer);
    }
    _bloomreap_http_done(id, status, isError ? 1 : 0, pointer, length, bloomreapCText(JSON.stringify(headerList || [])),
                         bloomreapCText(finalUrl), isError ? bloomreapCText(error) : 0);
  }
  var init = {method: method, headers: headers, body: body, redirect: follow ? "follow" : "manual",
              signal: controller.signal, credentials: "same-origin", cache: "no-store"};
  Module.bloomreapStorage.flushed().then(function () {
    if (Module.bloomreapFetches[id] !== entry) return;
    return fetch(url, init).then(function (reply) {
      // Without following, the browser hides the redirect's status and address: it is reported as
      // a failure rather than as an empty reply.
      if (reply.type === "opaqueredirect") return done(0, true, null, null, url, "redirect not followed");
      var list = [];
      reply.headers.forEach(function (value, name) { list.push([name, value]); });
      return bloomreapReadCapped(reply, maxBody, controller).then(function (bytes) {
        done(reply.status, false, bytes, list, reply.url || url, null);
      });
    });
  }).catch(function (error) {
    done(0, true, null, null, url, entry.timedOut ? "timed out" : String(error && error.message || error));
  });
};
Module.bloomreapAbortFetch = function (id) {
  var entry = Module.bloomreapFetches[id];
  if (!entry) return;
  delete Module.bloomreapFetches[id];
  if (entry.timer !== null) clearTimeout(entry.timer);
  entry.controller.abort();
};

// ---- Web views ----------------------------------------------------------------------------------
// Each web view is an iframe laid over the canvas. In pages of our own origin a tap on a link is
// handed to the game first, which decides whether it loads (as the desktop's web view does).
Module.bloomreapFrames = (function () {
  var frames = {};
  function canvasBox() {
    var canvas = Module.canvas, box = canvas.getBoundingClientRect();
    return {left: box.left, top: box.top, scale: canvas.width > 0 ? box.width / canvas.width : 1};
  }
  function report(id, frame) {
    var title = "", links = [], height = 0;
    try {
      var doc = frame.contentDocument;  // null or throws for a page of another origin
      if (doc) {
        title = doc.title || "";
        links = Array.prototype.map.call(doc.querySelectorAll("a[href]"), function (a) { return a.href; });
        height = doc.documentElement ? doc.documentElement.scrollHeight : 0;
        doc.addEventListener("click", function (event) {
          var link = event.target && event.target.closest ? event.target.closest("a[href]") : null;
          if (!link) return;
          event.preventDefault();
          var pointer = bloomreapCText(link.href);
          _bloomreap_frame_link(id, pointer);
          _free(pointer);
        }, true);
      }
    } catch (e) {}
    var t = bloomreapCText(title), l = bloomreapCText(JSON.stringify(links));
    _bloomreap_frame_loaded(id, t, l, height);
    _free(t);
    _free(l);
  }
  return {
    create: function (id, background) {
      var frame = document.createElement("iframe");
      frame.className = "bloomreap-web-view";
      frame.style.cssText = "position:fixed;border:0;margin:0;padding:0;display:none;z-index:2;" +
                            (background ? "background:#fff;" : "background:transparent;");
      frame.setAttribute("allowtransparency", "true");
      frame.addEventListener("load", function () { if (frame.dataset.loading) report(id, frame); });
      document.body.appendChild(frame);
      frames[id] = frame;
    },
    remove: function (id) {
      var frame = frames[id];
      if (!frame) return;
      delete frames[id];
      frame.remove();
    },
    load: function (id, url) {
      var frame = frames[id];
      if (!frame) return;
      frame.dataset.loading = "1";
      frame.removeAttribute("srcdoc");
      frame.src = url;
    },
    loadHtml: function (id, html, base) {
      var frame = frames[id];
      if (!frame) return;
      frame.dataset.loading = "1";
      var baseTag = base ? '<base href="' + base.replace(/"/g, "&quot;") + '">' : "";
      frame.srcdoc = baseTag + html;
    },
    place: function (id, x, y, w, h, visible) {
      var frame = frames[id];
      if (!frame) return;
      var box = canvasBox();
      frame.style.left = (box.left + x * box.scale) + "px";
      frame.style.top = (box.top + y * box.scale) + "px";
      frame.style.width = Math.max(0, w * box.scale) + "px";
      frame.style.height = Math.max(0, h * box.scale) + "px";
      frame.style.display = visible ? "block" : "none";
    },
    scroll: function (id, y) {
      var frame = frames[id];
      try { if (frame && frame.contentWindow) frame.contentWindow.scrollTo(0, y); } catch (e) {}
    }
  };
})();

// ---- For tests and the console -----------------------------------------------------------------
// The running game as the headless driver's dump describes it.
Module.bloomreapDump = function () {
  var pointer = _bloomreap_dump();
  var text = UTF8ToString(pointer);
  _free(pointer);
  return JSON.parse(text);
};
// A file of the player's folder as text ("" when there is none).
Module.bloomreapReadDocument = function (name) {
  try { return FS.readFile(Module.bloomreapStorage.root + "/" + name, {encoding: "utf8"}); } catch (e) { return ""; }
};
// When the first frame was drawn (milliseconds since the page's navigation began), and the last
// frames' times in the program and their start times (for bench/web).
Module.bloomreapTiming = {firstFrameMs: null, frames: [], limit: 3600};
Module.bloomreapFrameTimed = function (startMs, endMs) {
  var timing = Module.bloomreapTiming;
  if (timing.firstFrameMs === null) timing.firstFrameMs = endMs;
  timing.frames.push([startMs, endMs - startMs]);
  if (timing.frames.length > timing.limit) timing.frames.splice(0, timing.frames.length - timing.limit);
};
// The program's memory (the wasm heap) in bytes.
Module.bloomreapMemoryBytes = function () { return HEAP8.length; };
// The names in a folder of the player's folder ([] when there is none).
Module.bloomreapListDocuments = function (folder) {
  try {
    return FS.readdir(Module.bloomreapStorage.root + "/" + folder).filter(function (n) { return n !== "." && n !== ".."; });
  } catch (e) { return []; }
};
