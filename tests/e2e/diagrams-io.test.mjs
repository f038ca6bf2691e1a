// Diagrams in and out through the real program's bridge: a draw.io file is read with its
// shapes and labelled arrows, written back as draw.io, and read again unchanged in place.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { root, startApp } from './harness.mjs';

let app;
let folder;
before(async () => {
  app = await startApp();
  folder = mkdtempSync(join(tmpdir(), 'vandrel-diagrams-'));
});
after(async () => {
  await app?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const plan =
  '<mxfile host="drawio"><diagram id="a" name="Site">' +
  '<mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/>' +
  '<mxCell id="gate" value="Gate" style="rounded=1;whiteSpace=wrap;html=1;fillColor=#dae8fc;" vertex="1" parent="1">' +
  '<mxGeometry x="40" y="40" width="120" height="60" as="geometry"/></mxCell>' +
  '<mxCell id="stage" value="Main&lt;br&gt;stage" style="ellipse;html=1;" vertex="1" parent="1">' +
  '<mxGeometry x="340" y="40" width="120" height="60" as="geometry"/></mxCell>' +
  '<mxCell id="walk" value="walk" style="endArrow=classic;html=1;" edge="1" parent="1" source="gate" target="stage">' +
  '<mxGeometry relative="1" as="geometry"/></mxCell>' +
  '</root></mxGraphModel></diagram><diagram id="b" name="Power"/></mxfile>';

test('a draw.io file comes in with its shapes and labelled arrows, and goes back out in place', async () => {
  const path = join(folder, 'Site plan.drawio');
  writeFileSync(path, plan);
  const read = await app.call('main', 'diagrams.importFile', { path });
  assert.ok(read.ok, JSON.stringify(read.value));
  assert.equal(read.value.kind, 'drawio');
  assert.equal(read.value.name, 'Site plan');
  assert.equal(read.value.skippedPages, 1);
  const [gate, stage, walk] = read.value.descriptions;
  assert.deepEqual([gate.type, gate.x, gate.y, gate.label.text], ['rectangle', 40, 40, 'Gate']);
  assert.deepEqual([stage.type, stage.label.text], ['ellipse', 'Main\nstage']);
  assert.deepEqual(
    [walk.type, walk.label.text, walk.start.id, walk.end.id],
    ['arrow', 'walk', 'drawio-gate', 'drawio-stage'],
  );

  // The drawing as the editor would hold it, written as draw.io and read back.
  const elements = [
    {
      id: 'g',
      type: 'rectangle',
      x: 40,
      y: 40,
      width: 120,
      height: 60,
      roughness: 0,
      backgroundColor: '#dae8fc',
    },
    {
      id: 'gl',
      type: 'text',
      containerId: 'g',
      text: 'Gate',
      originalText: 'Gate',
      fontSize: 20,
      fontFamily: 5,
    },
    { id: 's', type: 'ellipse', x: 340, y: 40, width: 120, height: 60, roughness: 0 },
    { id: 'w', type: 'embeddable', x: 0, y: 0, width: 10, height: 10 },
    {
      id: 'a',
      type: 'arrow',
      x: 164,
      y: 70,
      points: [
        [0, 0],
        [172, 0],
      ],
      startBinding: { elementId: 'g' },
      endBinding: { elementId: 's' },
    },
  ];
  const written = await app.call('main', 'diagrams.exportDrawio', {
    scene: { elements, files: {} },
    name: 'Site plan',
  });
  assert.ok(written.ok, JSON.stringify(written.value));
  assert.equal(written.value.skipped, 1);
  const out = join(folder, 'back.drawio');
  writeFileSync(out, written.value.text);
  const again = await app.call('main', 'diagrams.importFile', { path: out });
  assert.ok(again.ok, JSON.stringify(again.value));
  const shapes = again.value.descriptions.map((d) => [d.type, d.x, d.y, d.width, d.height]);
  assert.deepEqual(shapes.slice(0, 2), [
    ['rectangle', 40, 40, 120, 60],
    ['ellipse', 340, 40, 120, 60],
  ]);
  assert.equal(again.value.descriptions[2].type, 'arrow');

  const refused = await app.call('main', 'diagrams.importFile', { path: join(folder, 'nothing.png') });
  assert.equal(refused.ok, false);
  const shot = join(folder, 'shot.png');
  writeFileSync(shot, Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
  const plain = await app.call('main', 'diagrams.importFile', { path: shot });
  assert.equal(plain.ok, false);
  assert.match(JSON.stringify(plain.value), /That picture has no drawing saved inside it\./);
});

// Until the editor offers "Import a diagram", the interface's import functions are
// bundled on their own and run in the main window, against the real bridge and the
// drawing component on this web engine.
let bundled;
async function interfacePage() {
  const page = await app.page('main');
  if (bundled) return page;
  // The entry comes on standard input, so that packages resolve from the repository.
  const entry =
    `import { sceneFromImport } from ${JSON.stringify(join(root, 'ui/src/diagrams/import/importDiagram.ts'))};\n` +
    `import { diagrams } from ${JSON.stringify(join(root, 'ui/src/host/diagramIo.ts'))};\n` +
    `import { exportToBlob, exportToSvg } from '@excalidraw/excalidraw';\n` +
    'window.__diagramImport = { sceneFromImport, diagrams, exportToBlob, exportToSvg };\n';
  const bundle = join(folder, 'bundle.js');
  execFileSync(
    join(root, 'node_modules/.bin/esbuild'),
    [
      '--bundle',
      '--format=iife',
      '--target=chrome102',
      `--outfile=${bundle}`,
      '--define:process.env.NODE_ENV="production"',
      '--loader:.woff2=empty',
      '--loader:.ttf=empty',
      '--log-level=error',
    ],
    { cwd: root, input: entry },
  );
  await page.evaluate(readFileSync(bundle, 'utf8') + ';0');
  bundled = true;
  return page;
}

test('draw.io and Mermaid files become drawing elements in the web engine', async () => {
  const page = await interfacePage();

  const drawio = join(folder, 'Site plan.drawio');
  writeFileSync(drawio, plan);
  const mermaid = join(folder, 'flow.mmd');
  writeFileSync(mermaid, 'flowchart LR\n  A[Gate] -->|walk| B(Stage)\n');
  const broken = join(folder, 'broken.mmd');
  writeFileSync(broken, 'flowchart LR\n  A[[[ -->\n');
  const result = await page.evaluate(
    async ([drawio, mermaid, broken]) => {
      const { sceneFromImport, diagrams } = window.__diagramImport;
      const summary = (scene) =>
        scene.elements.map((e) =>
          [e.type, e.type === 'text' ? e.text : '', e.containerId ? 'bound' : ''].join(':'),
        );
      const fromDrawio = await sceneFromImport(await diagrams.importFile(drawio));
      const fromMermaid = await sceneFromImport(await diagrams.importFile(mermaid));
      let failure = '';
      await sceneFromImport(await diagrams.importFile(broken)).catch((e) => (failure = e.message));
      return {
        drawio: summary(fromDrawio.scene),
        skippedPages: fromDrawio.skippedPages,
        background: fromDrawio.scene.appState.viewBackgroundColor,
        mermaid: summary(fromMermaid.scene),
        failure,
      };
    },
    [drawio, mermaid, broken],
  );
  assert.deepEqual(result.drawio, [
    'rectangle::',
    'ellipse::',
    'arrow::',
    'text:Gate:bound',
    'text:Main\nstage:bound',
    'text:walk:bound',
  ]);
  assert.equal(result.skippedPages, 1);
  assert.equal(result.background, '#ffffff');
  assert.deepEqual(result.mermaid.filter((t) => !t.startsWith('text')).sort(), [
    'arrow::',
    'rectangle::',
    'rectangle::',
  ]);
  assert.ok(result.mermaid.includes('text:walk:bound'), result.mermaid.join(' '));
  assert.match(result.failure, /^That Mermaid chart couldn't be read\. Parse error on line 2:$/);
});

test('a PNG or SVG saved with the scene inside comes back with its pictures', async () => {
  const page = await interfacePage();
  const saved = await page.evaluate(async () => {
    const { exportToBlob, exportToSvg } = window.__diagramImport;
    const base = {
      angle: 0,
      strokeColor: '#1e1e1e',
      backgroundColor: 'transparent',
      fillStyle: 'solid',
      strokeWidth: 1,
      strokeStyle: 'solid',
      roughness: 0,
      opacity: 100,
      groupIds: [],
      frameId: null,
      roundness: null,
      seed: 1,
      version: 1,
      versionNonce: 1,
      isDeleted: false,
      boundElements: null,
      updated: 1,
      link: null,
      locked: false,
    };
    const dot =
      'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';
    const elements = [
      { ...base, id: 'r', type: 'rectangle', x: 10, y: 20, width: 50, height: 30, index: 'a0' },
      {
        ...base,
        id: 'p',
        type: 'image',
        x: 100,
        y: 20,
        width: 40,
        height: 40,
        fileId: 'dot',
        status: 'saved',
        scale: [1, 1],
        index: 'a1',
      },
      { ...base, id: 'gone', type: 'ellipse', x: 0, y: 0, width: 5, height: 5, isDeleted: true, index: 'a2' },
    ];
    const files = { dot: { id: 'dot', mimeType: 'image/png', dataURL: dot, created: 1 } };
    const appState = { exportEmbedScene: true, viewBackgroundColor: '#fff9db' };
    const svg = await exportToSvg({ elements, appState, files });
    const png = new Uint8Array(
      await (await exportToBlob({ elements, appState, files, mimeType: 'image/png' })).arrayBuffer(),
    );
    let binary = '';
    for (const b of png) binary += String.fromCharCode(b);
    return { svg: svg.outerHTML, png: btoa(binary) };
  });
  const svgPath = join(folder, 'plan.excalidraw.svg');
  const pngPath = join(folder, 'plan.excalidraw.png');
  writeFileSync(svgPath, saved.svg);
  writeFileSync(pngPath, Buffer.from(saved.png, 'base64'));
  for (const path of [svgPath, pngPath]) {
    const result = await page.evaluate(async (path) => {
      const { sceneFromImport, diagrams } = window.__diagramImport;
      const read = await diagrams.importFile(path);
      const { scene, skippedPages } = await sceneFromImport(read);
      return {
        kind: read.kind,
        name: read.name,
        skippedPages,
        elements: scene.elements.map((e) => [e.type, e.x, e.y]),
        files: Object.keys(scene.files),
      };
    }, path);
    assert.deepEqual(
      result,
      {
        kind: 'excalidraw-in-picture',
        name: 'plan',
        skippedPages: 0,
        elements: [
          ['rectangle', 10, 20],
          ['image', 100, 20],
        ],
        files: ['dot'],
      },
      path,
    );
  }
});
