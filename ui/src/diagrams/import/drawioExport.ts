// "Save to your computer" → "draw.io file…": the engine writes the document and counts
// what draw.io cannot show; this names the count for the user.
import { diagrams, type DrawioDocument, type SceneFiles } from '../../host/diagramIo';

/** The draw.io document of the live elements, with the drawing's name as page name ("Page-1" when empty). */
export function drawioFileContent(
  elements: readonly unknown[],
  files: SceneFiles,
  name: string,
): Promise<DrawioDocument> {
  return diagrams.exportDrawio({ elements, files }, name);
}

/** What the user is told once the file is written. */
export function savedToComputerMessage(skipped: number): string {
  if (skipped <= 0) return 'Saved to your computer';
  const count = skipped === 1 ? 'One thing' : `${skipped} things`;
  return `Saved to your computer. ${count} draw.io can't show ${skipped === 1 ? 'was' : 'were'} left out.`;
}
