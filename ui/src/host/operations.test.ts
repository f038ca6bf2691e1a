// Every operation the interface calls must be one the host registers: a misspelt or
// removed name would otherwise fail only when a user reaches that button.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';

const root = join(__dirname, '../../..');

function filesUnder(dir: string, keep: (name: string) => boolean): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return filesUnder(path, keep);
    return keep(name) ? [path] : [];
  });
}

/** `host.call('a.b', …)` and `host.call<T>('a.b', …)`, also across a line break. */
function calledNames(source: string): string[] {
  return [...source.matchAll(/\bhost\.call\s*(?:<[^('"`]*>)?\(\s*['"`]([\w.:-]+)['"`]/g)].map((m) => m[1]);
}

/** `ops.add(QStringLiteral("a.b"), Who::…` in a service, or a file service's own `add("fs.b", [](…`. */
function registeredNames(source: string): string[] {
  return [...source.matchAll(/\badd\(\s*(?:QStringLiteral\()?"([\w.:-]+)"\)?,\s*(?:Who::|\[)/g)].map(
    (m) => m[1],
  );
}

describe('operation names', () => {
  it.each([
    ["host.call('files.attach', { paths })", ['files.attach']],
    ['host.call<Resource[]>("files.scanFolder", x)', ['files.scanFolder']],
    ['host.call<{\n  a: string[];\n}>(\n  `markdown.linkAction`,', ['markdown.linkAction']],
    ['ghost.call("x.y")', []],
  ])('reads the names a call passes: %j', (text, want) => {
    expect(calledNames(text)).toEqual(want);
  });

  it.each([
    ['ops.add(QStringLiteral("files.attach"), Who::Main,', ['files.attach']],
    ['host.operations().add(\n      QStringLiteral("app.info"), Who::Both, [](', ['app.info']],
    ['add("fs.readText", [](const QJsonValue& args', ['fs.readText']],
    ['args.value(QStringLiteral("kind"))', []],
  ])('reads the names the host registers: %j', (text, want) => {
    expect(registeredNames(text)).toEqual(want);
  });

  it('every operation the interface calls is registered by the host', () => {
    const registered = new Set(
      filesUnder(join(root, 'host/services'), (n) => n.endsWith('.cpp')).flatMap((f) =>
        registeredNames(readFileSync(f, 'utf8')),
      ),
    );
    const calls = filesUnder(
      join(root, 'ui/src'),
      (n) => /\.tsx?$/.test(n) && !/\.test\.tsx?$/.test(n),
    ).flatMap((f) => calledNames(readFileSync(f, 'utf8')).map((op) => ({ op, file: relative(root, f) })));
    expect(registered.size).toBeGreaterThan(0);
    expect(calls.length).toBeGreaterThan(0);
    expect(calls.filter((c) => !registered.has(c.op))).toEqual([]);
  });
});
