import { describe, expect, it } from 'vitest';
import { HostConnection, HostError, type QtBridge } from './bridge';

// A stand-in for the host's bridge object: records calls, lets the test answer them.
function fakeBridge() {
  const replyHandlers: Array<(id: number, ok: boolean, payload: string) => void> = [];
  const eventHandlers: Array<(name: string, payload: string) => void> = [];
  const calls: Array<{ id: number; op: string; args: string }> = [];
  const bridge: QtBridge = {
    call: (id, op, args) => void calls.push({ id, op, args }),
    reply: { connect: (h) => void replyHandlers.push(h), disconnect: () => {} },
    event: { connect: (h) => void eventHandlers.push(h), disconnect: () => {} },
  };
  return {
    bridge,
    calls,
    answer: (id: number, ok: boolean, payload: string) => replyHandlers.forEach((h) => h(id, ok, payload)),
    send: (name: string, payload: string) => eventHandlers.forEach((h) => h(name, payload)),
  };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

describe('HostConnection', () => {
  it('matches answers to calls by id, whatever their order', async () => {
    const fake = fakeBridge();
    const conn = new HostConnection(Promise.resolve(fake.bridge));
    const a = conn.call('a.op', { x: 1 });
    const b = conn.call('b.op');
    await tick();
    expect(fake.calls.map((c) => [c.op, c.args])).toEqual([
      ['a.op', '{"x":1}'],
      ['b.op', 'null'],
    ]);
    fake.answer(fake.calls[1].id, true, '"second"');
    fake.answer(fake.calls[0].id, true, '{"first":true}');
    await expect(a).resolves.toEqual({ first: true });
    await expect(b).resolves.toBe('second');
  });

  it('turns a failed answer into a HostError with message and code', async () => {
    const fake = fakeBridge();
    const conn = new HostConnection(Promise.resolve(fake.bridge));
    const p = conn.call('kv.open');
    await tick();
    fake.answer(fake.calls[0].id, false, '{"message":"Permission denied: nope","code":"permission"}');
    const error = (await p.catch((e: unknown) => e)) as HostError;
    expect(error).toBeInstanceOf(HostError);
    expect(error.message).toBe('Permission denied: nope');
    expect(error.code).toBe('permission');
  });

  it('delivers events to every listener until it stops listening', async () => {
    const fake = fakeBridge();
    const conn = new HostConnection(Promise.resolve(fake.bridge));
    const seen: unknown[] = [];
    const stop = conn.listen('zoom', (p) => seen.push(p));
    conn.listen('zoom', (p) => seen.push(['again', p]));
    await tick();
    fake.send('zoom', '"in"');
    fake.send('other', '1');
    stop();
    fake.send('zoom', '"out"');
    expect(seen).toEqual(['in', ['again', 'in'], ['again', 'out']]);
  });
});
