// The window's first stop for the keyboard: a link, shown only while it has the focus,
// that skips the sidebar and puts the focus on the page (its title, or the page itself).
import './skip-link.css';

/** Focuses the page shown in the window's main column; false when there is none. */
export function focusPage(doc: Document = document): boolean {
  const main = doc.querySelector<HTMLElement>('main');
  if (!main) return false;
  const title = main.querySelector<HTMLElement>('[data-vdl="title"] button, [data-vdl="title"] input');
  if (title) {
    title.focus();
    return true;
  }
  if (!main.hasAttribute('tabindex')) main.setAttribute('tabindex', '-1');
  main.focus();
  return true;
}

export function SkipLink() {
  return (
    <a
      href="#"
      className="vdl-skip-link"
      onClick={(e) => {
        e.preventDefault();
        focusPage();
      }}
    >
      Skip to the page
    </a>
  );
}
