// The About panel: the mark and name, the version line with the update check, the links
// (release notes, the maker's site, feedback, version info, data folder), the licences
// of every component the app ships with their filter, and the maker's notice.
import { useEffect, useState } from 'react';
import { hostOs } from '../../host/os';
import { app } from '../../host/ops';
import { opener } from '../../host/opener';
import { updateRules } from '../../host/updates';
import { DialogFrame } from '../../kit/Dialog';
import { FeedbackDialog } from '../updates/FeedbackDialog';
import type { Updates } from '../updates/useUpdates';
import { filterGroups, loadNotices, type Notices } from './notices';

const plural = (n: number) => `${n} ${n === 1 ? 'component' : 'components'}`;

function Licences({ notices }: { notices: Notices }) {
  const [open, setOpen] = useState(false);
  const [filter, setFilter] = useState('');
  const total = notices.counts.interface + notices.counts.host;
  const groups = filterGroups(notices.groups, filter);
  return (
    <section className="vdl-licences">
      <button type="button" className="vdl-link-button" aria-expanded={open} onClick={() => setOpen(!open)}>
        Licences · {total.toLocaleString()} components
      </button>
      {open && (
        <div className="vdl-licences-body">
          <p>
            Vandrel is built on {total.toLocaleString()} open-source components:{' '}
            {notices.counts.interface.toLocaleString()} in its interface and{' '}
            {notices.counts.host.toLocaleString()} in the program around it. Each is included under the terms
            of its licence, reproduced below.
          </p>
          <input
            type="search"
            aria-label="Filter components"
            placeholder="Find a component or licence…"
            value={filter}
            onChange={(e) => setFilter(e.target.value)}
          />
          {groups.length === 0 && <p>Nothing matches “{filter.trim()}”.</p>}
          {groups.map((g) => (
            <details key={g.license} className="vdl-licence">
              <summary>
                <strong>{g.license}</strong> <span className="vdl-muted">{plural(g.components.length)}</span>
              </summary>
              <p className="vdl-licence-components">{g.components.join(', ')}</p>
              <pre>{g.text}</pre>
            </details>
          ))}
          {!filter.trim() && notices.undeclared.length > 0 && (
            <details className="vdl-licence">
              <summary>
                <strong>Declared licence only</strong>{' '}
                <span className="vdl-muted">{`${notices.undeclared.length} components`}</span>
              </summary>
              <p>These ship no licence file; their manifest names the licence that applies.</p>
              <ul>
                {notices.undeclared.map((u) => (
                  <li key={`${u.name}@${u.version}`}>
                    {u.name} {u.version} — {u.license || 'not declared'}
                  </li>
                ))}
              </ul>
            </details>
          )}
        </div>
      )}
    </section>
  );
}

export function About({ updates, onClose }: { updates: Updates; onClose: () => void }) {
  const [notices, setNotices] = useState<Notices | 'loading' | 'missing'>('loading');
  const [appVersion, setAppVersion] = useState('');
  const [info, setInfo] = useState('Vandrel');
  const [copied, setCopied] = useState(false);
  const [feedback, setFeedback] = useState(false);
  useEffect(() => {
    loadNotices().then(setNotices, () => setNotices('missing'));
    app.info().then(
      (i) => setAppVersion(i.version),
      () => {},
    );
    const os = hostOs;
    updateRules
      .versionInfo(os?.platform ? { platform: os.platform, version: os.version, arch: os.arch } : null)
      .then(setInfo, () => {});
  }, []);
  const open = (url: string) => void opener.openUrl(url).catch(() => {});
  const site = updates.site;
  const siteName = site.replace(/^https?:\/\//, '');
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(info);
      setCopied(true);
      setTimeout(() => setCopied(false), 1800);
    } catch {
      // A clipboard that refuses is not worth a message.
    }
  };
  const dataFolder = async () => {
    try {
      const dir = window.__vandrel?.dataDir;
      if (!dir) throw new Error('The data folder is not known');
      await opener.openPath(dir);
    } catch (e) {
      console.error('Could not open the data folder', e);
    }
  };
  const link = (label: string, action: () => void, title?: string) => (
    <a
      href="#"
      title={title}
      onClick={(e) => {
        e.preventDefault();
        action();
      }}
    >
      {label}
    </a>
  );

  return (
    <DialogFrame label="About Vandrel" onClose={onClose} className="vdl-about">
      <header className="vdl-dialog-head vdl-about-head">
        <svg className="vdl-about-mark" viewBox="0 0 64 64" aria-hidden="true">
          <rect x="4" y="4" width="56" height="56" rx="14" fill="#2f6f5e" />
          <path
            d="M18 20 L32 46 L46 20"
            fill="none"
            stroke="#fff"
            strokeWidth="7"
            strokeLinecap="round"
            strokeLinejoin="round"
          />
        </svg>
        <div>
          <h2>Vandrel</h2>
          <p className="vdl-muted">A desktop app for walking your team through setting up an event.</p>
        </div>
      </header>
      <p className="vdl-about-version">
        Version {appVersion} ·{' '}
        {updates.checking ? (
          'Checking for a newer version…'
        ) : updates.newer ? (
          link(`${updates.newer} is out — see what's new`, () => open(updates.releaseNotes(updates.newer!)))
        ) : (
          <>
            {updates.failed
              ? "Couldn't reach the site to check for updates. "
              : updates.state.checkedAt > 0
                ? 'Up to date. '
                : ''}
            {link('Check now', () => void updates.check(true))}
          </>
        )}
      </p>
      <p className="vdl-about-links">
        {link(`What's new in ${appVersion}`, () => open(updates.releaseNotes(appVersion)))}
        {link(siteName, () => open(site))}
        {link('Send feedback', () => setFeedback(true))}
        {link(copied ? 'Copied' : 'Copy version info', () => void copy(), info)}
        {link(
          'Show data folder',
          () => void dataFolder(),
          'Projects, pictures and attachments: the folder to back up',
        )}
      </p>
      <div className="vdl-about-body">
        {notices === 'loading' ? (
          <p>Loading notices…</p>
        ) : notices === 'missing' ? (
          <p>The notices file is missing from this build.</p>
        ) : (
          <Licences notices={notices} />
        )}
      </div>
      <footer className="vdl-dialog-foot">
        <span className="vdl-muted">
          © {new Date().getFullYear()} Quillfen. Made for the people who make events happen.
        </span>
        <button type="button" className="vdl-button vdl-primary" onClick={onClose}>
          Close
        </button>
      </footer>
      {feedback && <FeedbackDialog versionInfo={info} onClose={() => setFeedback(false)} />}
    </DialogFrame>
  );
}
