// Links and pictures on the checklist page: opening a link or a resource (in the app, the
// viewer or outside), and the picture buttons of the description and each explanation,
// whose rewrites go through the engine's rules and come back as one checklist edit.
import { useCallback, useMemo } from 'react';
import { openMarkdownLink, openResource, pictureText, type LinkOpeners } from '../docs/prose/links';
import { setDescription, setStepDetails } from './edit';
import { allSteps } from './logic';
import type { PictureHandlers } from './pageActions';
import type { Checklist, ItemRef, Resource } from './types';

export interface LinksSource {
  navigate: (item: ItemRef) => void;
  openViewer?: LinkOpeners['openViewer'];
  /** Opens a drawing placed on the page, by its drawing id ("diagram-…"). */
  openDiagram?: (drawingId: string) => void;
}

/** `latest` is read at each call; `current` and `edit` are the page's edit queue. */
export function usePageLinks(
  latest: { readonly current: LinksSource },
  current: () => Checklist,
  edit: (change: (c: Checklist) => Checklist) => void,
) {
  const openers: LinkOpeners = useMemo(
    () => ({
      navigate: (item) => latest.current.navigate(item),
      openViewer: (...a) => latest.current.openViewer?.(...a),
    }),
    [latest],
  );
  const onLinkClick = useCallback(
    (href: string) => {
      openMarkdownLink(href, openers).catch((e) => console.error('Failed to open link', href, e));
    },
    [openers],
  );
  const openOne = useCallback(
    (r: Resource) => {
      openResource(r, openers).catch((e) => console.error('Failed to open link', r.target, e));
    },
    [openers],
  );

  // Picture rewrites go through the engine's rules, then back as one checklist edit.
  const rewrite = useCallback(
    async (change: (text: string) => Promise<string>, place: 'description' | string) => {
      if (place === 'description') {
        const text = await change(current().description ?? '');
        edit((c) => setDescription(c, text));
        return;
      }
      const step = allSteps(current()).find((s) => s.id === place);
      if (!step) return;
      const text = await change(step.details ?? '');
      edit((c) => setStepDetails(c, place, text));
    },
    [edit], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const pictureHandlers = useCallback(
    (place: 'description' | string): PictureHandlers => ({
      onImageResize: (target: string, width: number | null) =>
        rewrite((t) => pictureText.resize(t, target, width), place).catch((e) =>
          console.error('Could not resize the picture', e),
        ),
      onImageRemove: (target: string) =>
        rewrite((t) => pictureText.remove(t, target), place).catch((e) =>
          console.error('Could not remove the picture', e),
        ),
      onDiagramEdit: latest.current.openDiagram
        ? // Only drawing references get an Edit button: "images/{id}.svg".
          (target: string) =>
            latest.current.openDiagram?.(target.replace(/^images\//, '').replace(/\.svg$/, ''))
        : undefined,
    }),
    [rewrite, latest],
  );

  return { onLinkClick, openOne, pictureHandlers };
}
