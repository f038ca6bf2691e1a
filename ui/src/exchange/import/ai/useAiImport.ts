// The AI import dialog's state: the prompt (fetched once as the dialog opens, so a copy
// runs straight from the click), the notices of copying and saving with their own
// durations, the pasted text (kept when an import fails), the error line (cleared by
// any edit) and the import itself, during which the dialog cannot be closed.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../../../host/conventions';
import { dialog } from '../../../host/dialog';
import { fs } from '../../../host/fs';
import { importsHost } from '../../../host/imports';
import type { LibraryOps } from '../../../library/ops';
import { landImported } from '../importFile';
import { copyText } from './copyText';
import { stepTexts, type AiVariant } from './texts';

const COPY_NOTICE_MS = 3000;
const SAVE_NOTICE_MS = 4000;

export function useAiImport(
  variant: AiVariant,
  ops: Pick<LibraryOps, 'addImportedItem'>,
  onDone: () => void,
) {
  const [text, setTextState] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const prompt = useRef<{ text: string; fileName: string } | null>(null);
  const timer = useRef<number>();

  useEffect(() => {
    let live = true;
    importsHost.prompt(variant).then(
      (p) => {
        if (live) prompt.current = p;
      },
      (e) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
      window.clearTimeout(timer.current);
    };
  }, [variant]);

  const say = useCallback((line: string | null, ms = 0) => {
    window.clearTimeout(timer.current);
    setNotice(line);
    if (line) timer.current = window.setTimeout(() => setNotice(null), ms);
  }, []);

  const getPrompt = async () => prompt.current ?? (prompt.current = await importsHost.prompt(variant));

  const copy = async () => {
    const ok = prompt.current
      ? await copyText(prompt.current.text)
      : await copyText((await getPrompt()).text);
    say(ok ? stepTexts.copied : stepTexts.notCopied, COPY_NOTICE_MS);
  };

  const download = async () => {
    try {
      const p = await getPrompt();
      const path = await dialog.save({
        title: stepTexts.saveTitle,
        defaultPath: p.fileName,
        filters: [{ name: 'Text', extensions: ['txt', 'md'] }],
      });
      if (!path) return;
      await fs.writeText(path, p.text);
      say(stepTexts.saved(path), SAVE_NOTICE_MS);
    } catch (e) {
      say(null);
      setError(errorText(e));
    }
  };

  const create = async () => {
    if (busy || text.trim() === '') return;
    setBusy(true);
    setError(null);
    try {
      const imported = await importsHost.answer(text);
      await landImported(ops, imported);
      setBusy(false);
      onDone();
    } catch (e) {
      setBusy(false);
      setError(errorText(e));
    }
  };

  const setText = (value: string) => {
    setTextState(value);
    setError(null);
  };

  return {
    text,
    setText,
    error,
    busy,
    notice,
    copy,
    download,
    create,
    canCreate: !busy && text.trim() !== '',
  };
}
