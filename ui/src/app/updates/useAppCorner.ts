// Everything the main window's corner needs, in one hook: the settings that switch the
// cards on, the update check (at start and whenever update checks are switched on), the
// installation (which saves everything first, as quitting does), and the tips.
import { useEffect } from 'react';
import { restart } from '../../host/process';
import { libraryService } from '../../library/service';
import { settingsCell, usePref } from '../../library/prefs';
import { useTips } from './useTips';
import { useUpdates } from './useUpdates';

export type CornerView = 'checklist' | 'doc' | 'diagram' | 'none';

export function useAppCorner(view: CornerView, closePopouts: () => Promise<void>) {
  const settings = usePref(settingsCell);
  const updates = useUpdates(async () => {
    await closePopouts();
    await libraryService.saveNow();
  }, restart);
  const tips = useTips(settings.hints, view);
  const { check } = updates;
  useEffect(() => {
    if (settings.checkUpdates) void check(false);
  }, [settings.checkUpdates, check]);
  return { updates, cards: { updates, tips, checkUpdates: settings.checkUpdates } };
}
