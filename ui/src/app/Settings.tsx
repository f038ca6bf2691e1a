// The settings panel: the user's own preferences, effective at once.
import { useEffect, useState, type ReactNode } from 'react';
import { opener } from '../host/opener';
import { reportError } from '../host/conventions';
import {
  PrefCell,
  resetSettings,
  setSetting,
  settingsCell,
  usePref,
  zoomCell,
  zoomLevels,
  type Settings,
} from '../library/prefs';
import { DialogFrame } from '../kit/Dialog';
import { Switch } from '../kit/Switch';
import { laterWork } from '../kit/later';
import { shortcut } from '../kit/platform';
import { setZoom } from './zoom';

/** The maker's web site, asked for the latest version number. */
export const siteHost = 'quillfen.com';

/** Tip ids retired with "Got it". */
export const dismissedTipsCell = new PrefCell<string[]>([], {
  key: 'vandrel:hints-dismissed',
  parse: (t) => {
    const v: unknown = t === null ? [] : JSON.parse(t);
    return Array.isArray(v) && v.every((x) => typeof x === 'string') ? v : [];
  },
  serialise: (v) => JSON.stringify(v),
});

const textSizes = [0.9, 1, 1.1, 1.25, 1.4];
const percent = (z: number) => `${Math.round(z * 100)}%`;

function Choice({
  chosen,
  onClick,
  children,
}: {
  chosen: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button type="button" className="vdl-choice" aria-pressed={chosen ? 'true' : 'false'} onClick={onClick}>
      {children}
    </button>
  );
}

function Row({ label, hint, children }: { label: string; hint: ReactNode; children: ReactNode }) {
  return (
    <div className="vdl-setting">
      <div className="vdl-setting-text">
        <div className="vdl-setting-label">{label}</div>
        <div className="vdl-setting-hint">{hint}</div>
      </div>
      <div className="vdl-setting-controls">{children}</div>
    </div>
  );
}

function Group({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="vdl-setting-group">
      <h3>{title}</h3>
      {children}
    </section>
  );
}

export function SettingsPanel({ onClose }: { onClose: () => void }) {
  const s = usePref(settingsCell);
  const zoom = usePref(zoomCell);
  const dismissed = usePref(dismissedTipsCell);
  const [dataDir, setDataDir] = useState<string | null>(null);
  useEffect(() => {
    // The host publishes the data folder to every page before its scripts run.
    setDataDir(window.__vandrel?.dataDir || null);
  }, []);
  const set =
    <K extends keyof Settings>(k: K) =>
    (v: Settings[K]) =>
      setSetting(k, v);
  const extraZoom = !textSizes.includes(zoom) && (zoomLevels as readonly number[]).includes(zoom);
  const openFolder = async () => {
    if (!dataDir) return;
    try {
      await opener.openPath(dataDir);
    } catch (e) {
      await reportError("Couldn't open the folder", e);
    }
  };
  // Tips answer this event (and mark it handled); until they arrive, the button says so.
  const [tipLater, setTipLater] = useState(false);
  const showTip = () => {
    const asked = new CustomEvent('vdl:show-tip', { cancelable: true });
    window.dispatchEvent(asked);
    if (!asked.defaultPrevented) setTipLater(true);
  };

  return (
    <DialogFrame label="Settings" onClose={onClose} className="vdl-settings">
      <header className="vdl-dialog-head">
        <h2>Settings</h2>
        <p className="vdl-muted">
          These are yours, not the project's — they travel with this app on this machine, and nothing here
          changes what is written.
        </p>
      </header>
      <div className="vdl-settings-body">
        <Group title="Appearance">
          <Row
            label="Text size"
            hint={`The whole window, as the View menu's zoom and ${shortcut('+')} / ${shortcut('−')} set it — which reach a few sizes beyond these.`}
          >
            {textSizes.map((z) => (
              <Choice key={z} chosen={zoom === z} onClick={() => void setZoom(z)}>
                {percent(z)}
              </Choice>
            ))}
            {extraZoom && (
              <Choice chosen onClick={() => {}}>
                {percent(zoom)}
              </Choice>
            )}
          </Row>
          <Row
            label="Reading width"
            hint="How wide a line of writing is allowed to get. Long lines are harder to read, however much screen there is."
          >
            {(
              [
                ['Narrow', 740],
                ['Medium', 900],
                ['Wide', 1100],
                ['Widest', 1400],
              ] as const
            ).map(([name, w]) => (
              <Choice key={w} chosen={s.readingWidth === w} onClick={() => set('readingWidth')(w)}>
                {name}
              </Choice>
            ))}
          </Row>
          <Row
            label="Diagram canvas"
            hint="What a diagram opens on. “Light canvas” in the diagram's More menu switches for that sitting only; pages show the drawing the same either way."
          >
            {(
              [
                ['Follow system', 'system'],
                ['Light', 'light'],
                ['Dark', 'dark'],
              ] as const
            ).map(([name, v]) => (
              <Choice key={v} chosen={s.diagramTheme === v} onClick={() => set('diagramTheme')(v)}>
                {name}
              </Choice>
            ))}
          </Row>
        </Group>
        <Group title="Reading">
          <Row
            label="Show images"
            hint="Off leaves each image's name in its place, to be clicked when you want a look. A page of screenshots is a lot of scrolling when you are after the words."
          >
            <Switch label="Show images" checked={s.pictures} onChange={set('pictures')} />
          </Row>
          <Row
            label="Open steps with their explanation showing"
            hint="Off, a step is a line until you open it — which is how a long checklist stays one screen."
          >
            <Switch
              label="Open steps with their explanation showing"
              checked={s.stepsOpen}
              onChange={set('stepsOpen')}
            />
          </Row>
        </Group>
        <Group title="Editing">
          <Row
            label="The editor opens"
            hint="Either way the file is the same Markdown, and the Markdown button switches between them while you write."
          >
            <Choice chosen={!s.editorSource} onClick={() => set('editorSource')(false)}>
              As it will read
            </Choice>
            <Choice chosen={s.editorSource} onClick={() => set('editorSource')(true)}>
              Showing the Markdown
            </Choice>
          </Row>
        </Group>
        <Group title="Help">
          <Row
            label="Show tips"
            hint={
              <>
                A tip in the corner shortly after the window opens: a shortcut, or something easy to miss.
                "Got it" retires one for good.
              </>
            }
          >
            {dismissed.length > 0 ? (
              <button
                type="button"
                className="vdl-button"
                onClick={() => {
                  dismissedTipsCell.set([]);
                  if (s.hints) showTip();
                }}
              >
                Bring back {dismissed.length} dismissed
              </button>
            ) : (
              s.hints && (
                <>
                  <button type="button" className="vdl-button" onClick={showTip}>
                    Show a tip
                  </button>
                  {tipLater && (
                    <span className="vdl-muted" role="status">
                      {laterWork}
                    </span>
                  )}
                </>
              )
            )}
            <Switch label="Show tips" checked={s.hints} onChange={set('hints')} />
          </Row>
          <Row
            label="Tell me when a new version is out"
            hint={`Once a day the app asks ${siteHost} for the latest version number. Nothing about you or your projects is sent, and nothing installs itself.`}
          >
            <Switch
              label="Tell me when a new version is out"
              checked={s.checkUpdates}
              onChange={set('checkUpdates')}
            />
          </Row>
        </Group>
        <Group title="Data">
          <Row
            label="Where everything is kept"
            hint={
              <>
                Projects, images, attachments and, if the app has ever fallen over, crash.log. This folder is
                what to back up.
                <code className="vdl-path">{dataDir ?? '…'}</code>
              </>
            }
          >
            <button
              type="button"
              className="vdl-button"
              disabled={!dataDir}
              onClick={() => void openFolder()}
            >
              Open folder
            </button>
          </Row>
        </Group>
      </div>
      <footer className="vdl-dialog-foot">
        <button type="button" className="vdl-quiet" onClick={resetSettings}>
          Reset to defaults
        </button>
        <button type="button" className="vdl-button vdl-primary" onClick={onClose}>
          Done
        </button>
      </footer>
    </DialogFrame>
  );
}
