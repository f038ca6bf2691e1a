// Texts the editor handed to its owner come back as `value` once the library has
// taken them, possibly after the user typed more. Those are echoes, not outside
// changes, and must not replace the newer text. A text may be kept as the editor's own
// document (anything with a length that spells itself with toString): it is spelled out
// only when a value of its length comes back.
export interface Spellable {
  readonly length: number;
  toString(): string;
}

export class Echoes {
  private texts: (string | Spellable)[] = [];

  constructor(private readonly limit = 64) {}

  sent(text: string | Spellable): void {
    this.texts.push(text);
    if (this.texts.length > this.limit) this.texts.shift();
  }

  /** True when `value` is one of the texts handed out (it and older ones are then forgotten). */
  take(value: string): boolean {
    let at = this.texts.length - 1;
    for (; at >= 0; at--) {
      const t = this.texts[at];
      if (t.length === value.length && (typeof t === 'string' ? t : t.toString()) === value) break;
    }
    if (at < 0) return false;
    this.texts.splice(0, at + 1);
    return true;
  }

  clear(): void {
    this.texts = [];
  }
}
