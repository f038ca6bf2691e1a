// Texts the editor handed to its owner come back as `value` once the library has
// taken them, possibly after the user typed more. Those are echoes, not outside
// changes, and must not replace the newer text.
export class Echoes {
  private texts: string[] = [];

  constructor(private readonly limit = 64) {}

  sent(text: string): void {
    this.texts.push(text);
    if (this.texts.length > this.limit) this.texts.shift();
  }

  /** True when `value` is one of the texts handed out (it and older ones are then forgotten). */
  take(value: string): boolean {
    const at = this.texts.lastIndexOf(value);
    if (at < 0) return false;
    this.texts.splice(0, at + 1);
    return true;
  }

  clear(): void {
    this.texts = [];
  }
}
