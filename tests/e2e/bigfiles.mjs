// Big inputs made on the spot for the tests and benchmarks of big things: a PDF of any
// number of pages (one shared content stream, so 10,000 pages cost a few megabytes), a
// Markdown doc of level-2 sections with tables of about a given size, and the resident
// memory of the program with every process it started.
import { readFileSync, readdirSync } from 'node:fs';

/** A PDF of `pages` letter-size pages sharing one content stream. */
export function bigPdf(pages) {
  const text = 'BT /F1 36 Tf 72 680 Td (A page of a long manual) Tj ET 0 0 1 rg 72 72 468 300 re f';
  const parts = ['%PDF-1.4\n'];
  const offsets = [];
  let length = parts[0].length;
  const add = (n, body) => {
    offsets[n] = length;
    const s = `${n} 0 obj\n${body}\nendobj\n`;
    parts.push(s);
    length += s.length;
  };
  const first = 5;
  const kids = [];
  for (let i = 0; i < pages; i++) kids.push(`${first + i} 0 R`);
  add(1, '<< /Type /Catalog /Pages 2 0 R >>');
  add(2, `<< /Type /Pages /Kids [${kids.join(' ')}] /Count ${pages} >>`);
  add(3, '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>');
  add(4, `<< /Length ${text.length} >>\nstream\n${text}\nendstream`);
  for (let i = 0; i < pages; i++)
    add(
      first + i,
      '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R >>',
    );
  const count = first + pages;
  const xref = length;
  parts.push(`xref\n0 ${count}\n0000000000 65535 f \n`);
  for (let n = 1; n < count; n++) parts.push(`${String(offsets[n]).padStart(10, '0')} 00000 n \n`);
  parts.push(`trailer\n<< /Size ${count} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`);
  return Buffer.from(parts.join(''), 'latin1');
}

/** A doc of level-2 sections, each a paragraph and a table, of about `bytes` bytes. */
export function bigDoc(bytes) {
  const out = [];
  let size = 0;
  for (let i = 1; size < bytes; i++) {
    const rows = Array.from(
      { length: 8 },
      (_, r) => `| ${i}.${r} | Cable ${r} | Check the **plug** at post ${r} |`,
    );
    const s = `## Section ${i}\n\nWalk the hall and note what is found near point ${i}.\n\n| # | What | How |\n|---|---|---|\n${rows.join('\n')}\n\n`;
    out.push(s);
    size += s.length;
  }
  return out.join('');
}

function children(pid) {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid) out.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

/** Resident memory in MiB of a process and everything it started. */
export function treeRss(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...children(all[i]));
  let kib = 0;
  for (const p of all) {
    try {
      const m = readFileSync(`/proc/${p}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m);
      kib += m ? Number(m[1]) : 0;
    } catch {
      // gone meanwhile
    }
  }
  return kib / 1024;
}

/** A real one-shade grey PNG of any size, deflated a row at a time into `path`. */
export async function bigPng(path, width, height) {
  const { createDeflate, constants, crc32 } = await import('node:zlib');
  const { openSync, writeSync, closeSync } = await import('node:fs');
  const fd = openSync(path, 'w');
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc32(data, crc32(Buffer.from(type, 'latin1'))) >>> 0);
    writeSync(fd, head);
    writeSync(fd, data);
    writeSync(fd, sum);
  };
  writeSync(fd, Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; // 8 bits, grey, no interlace
  chunk('IHDR', ihdr);
  const deflate = createDeflate({ level: 1, strategy: constants.Z_RLE });
  deflate.on('data', (d) => chunk('IDAT', d));
  const done = new Promise((resolve, reject) => {
    deflate.on('end', resolve);
    deflate.on('error', reject);
  });
  const rows = Math.max(1, Math.floor((8 << 20) / (width + 1)));
  const block = Buffer.alloc(rows * (width + 1), 0x80);
  for (let r = 0; r < rows; r++) block[r * (width + 1)] = 0;
  for (let y = 0; y < height; y += rows) {
    const n = Math.min(rows, height - y);
    if (!deflate.write(n === rows ? block : block.subarray(0, n * (width + 1))))
      await new Promise((r) => deflate.once('drain', r));
  }
  deflate.end();
  await done;
  chunk('IEND', Buffer.alloc(0));
  closeSync(fd);
}
