// The page around the game: URL parameters as the command line, the canvas laid out on the screen,
// the data folder in IndexedDB, sound through Web Audio, errors shown on the page, the service
// worker for offline play, and under ?test a hook for the page's tests.
'use strict';
(function () {
  const canvas = document.getElementById('canvas');
  const message = document.getElementById('message');
  const params = new URLSearchParams(location.search);
  const errors = [];
  let failed = false;

  function showFailure(title, text) {
    if (failed) return;
    failed = true;
    document.getElementById('loading').style.display = 'none';
    message.textContent = '';
    const h = document.createElement('h1');
    h.textContent = title;
    message.appendChild(h);
    message.appendChild(document.createTextNode(text));
    message.style.display = 'block';
    window.bravadaFailure = title + '\n' + text;
  }

  // ---- URL parameters: the game's command-line options, checked by the game's own parser ----
  const usage = 'page parameters: ?seed=N ?autoplay ?levels=N ?frames=N ?seconds=S ' +
                '?platform=desktop|android ?dev-keys ?adventure=on|off ?save ?test';
  const args = [];
  let adventure = null;
  let paramError = null;
  for (const [key, value] of params) {
    switch (key) {
      case 'seed': case 'levels': case 'frames': case 'seconds': case 'platform':
        args.push('--' + key, value);  // an empty value is refused by the parser, as on the command line
        break;
      case 'autoplay': case 'dev-keys':
        if (value !== '') paramError = paramError || `?${key} takes no value`;
        args.push('--' + key);
        break;
      case 'adventure':
        if (!['on', 'off', 'true', 'false', '1', '0'].includes(value))
          paramError = paramError || '?adventure is on or off';
        adventure = value;
        break;
      case 'test': case 'save':
        break;
      default:
        paramError = paramError || `unknown parameter ?${key}`;
    }
  }
  args.push('--data-dir', '/data', '--content', '/content');
  if (paramError) {
    showFailure('The game cannot start', 'bravada: ' + paramError + '\n' + usage + '\n');
    return;
  }

  // ---- the canvas: the whole screen in portrait, 9:16 with bars on wider screens ----
  function layout() {
    const vw = window.innerWidth, vh = window.innerHeight;
    const w = Math.min(vw, Math.round(vh * 9 / 16)), h = vh;
    const ratio = Math.min(window.devicePixelRatio || 1, 2);
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    canvas.width = Math.max(1, Math.round(w * ratio));
    canvas.height = Math.max(1, Math.round(h * ratio));
  }
  layout();
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', layout);
  canvas.addEventListener('contextmenu', e => e.preventDefault());
  for (const type of ['touchstart', 'touchmove', 'gesturestart', 'dblclick'])
    document.addEventListener(type, e => { if (e.target === canvas) e.preventDefault(); }, {passive: false});

  // ---- sound: decoded once the first tap lets the browser play ----
  const audio = {
    files: new Map(), buffers: new Map(), last: new Map(), ctx: null, gain: null, muted: false,
    add(name, path) { this.files.set(name, path); },
    start() {
      if (this.ctx) { if (this.ctx.state === 'suspended') this.ctx.resume(); return; }
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context || !window.FS) return;
      this.ctx = new Context();
      this.gain = this.ctx.createGain();
      this.gain.gain.value = this.muted ? 0 : 1;
      this.gain.connect(this.ctx.destination);
      for (const [name, path] of this.files) {
        const bytes = FS.readFile(path);
        const copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
        this.ctx.decodeAudioData(copy).then(b => this.buffers.set(name, b), () => {});
      }
    },
    play(name) {
      if (!this.ctx || this.muted) return;
      const buffer = this.buffers.get(name);
      if (!buffer) return;
      const now = this.ctx.currentTime;
      if (now - (this.last.has(name) ? this.last.get(name) : -1) < 0.04) return;  // a burst sounds once
      this.last.set(name, now);
      const source = this.ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(this.gain);
      source.start();
    },
    mute(muted) {
      this.muted = muted;
      if (this.gain) this.gain.gain.value = muted ? 0 : 1;  // what still sounds goes quiet too
    },
  };
  for (const type of ['pointerdown', 'touchend', 'keydown'])
    window.addEventListener(type, () => audio.start(), {capture: true});

  // ---- the data folder in IndexedDB: read before the game starts, kept after every change ----
  let mounted = false, syncing = false, again = false;
  function keepData() {
    if (!mounted) return;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, err => {
      syncing = false;
      if (err) console.warn('bravada: the save could not be kept in the browser:', err);
      window.bravadaKept = (window.bravadaKept || 0) + 1;
      if (again) { again = false; keepData(); }
    });
  }
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') keepData(); });
  window.addEventListener('pagehide', keepData);

  function offerSave() {
    const link = document.getElementById('save');
    let bytes;
    try { bytes = FS.readFile('/data/data001.dat'); } catch (e) { bytes = null; }
    if (!bytes) { link.textContent = 'No save yet'; link.removeAttribute('href'); }
    else link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.style.display = 'block';
  }

  window.Module = {
    canvas,
    arguments: [],
    print(line) { console.log(line); (window.bravadaOutput = window.bravadaOutput || []).push(line); },
    printErr(line) { console.warn(line); errors.push(line); },
    preRun: [() => {
      if (adventure !== null) ENV.BRAVADA_ADVENTURE = adventure;
      FS.mkdir('/data');
      FS.mount(IDBFS, {}, '/data');
      addRunDependency('bravada-data');
      FS.syncfs(true, err => {
        if (err) console.warn('bravada: no saved data could be read from the browser:', err);
        mounted = true;
        removeRunDependency('bravada-data');
      });
    }],
    onRuntimeInitialized() {
      const status = Module.callMain(args);
      // The game's own message; the page's parameters in place of the command line's usage.
      if (status !== 0)
        showFailure('The game cannot start', errors.filter(l => l.startsWith('bravada')).join('\n') + '\n' + usage + '\n');
      if (params.has('save')) offerSave();
    },
    onAbort(what) { showFailure('The game stopped', String(what) + '\n' + errors.slice(-8).join('\n')); },
    bravadaFailed(text) { keepData(); showFailure('The game stopped', 'bravada: ' + text + '\n'); },
    bravadaFinished() { window.bravadaDone = true; keepData(); },
    bravadaKeepData: keepData,
    bravadaFirstFrame() {
      document.getElementById('loading').style.display = 'none';
      window.bravadaFirstFrameAt = performance.now();
    },
    bravadaAudio: audio,
  };
  window.addEventListener('error', e => {
    if (String(e.message || '').includes('bravada')) showFailure('The game stopped', String(e.message));
  });

  if (params.has('test')) {
    window.bravadaTest = {
      view: () => JSON.parse(Module.UTF8ToString(Module._bravada_test_view())),
      canvas: () => ({w: canvas.width, h: canvas.height, rect: canvas.getBoundingClientRect().toJSON()}),
    };
  }

  if ('serviceWorker' in navigator && window.isSecureContext)
    navigator.serviceWorker.register('sw.js').catch(e => console.warn('bravada: no offline play:', e));
})();
