import { Box, Overlay, Paper, Stack, Text } from '@mantine/core';
import { IconFileUpload } from '@tabler/icons-react';
import { type ReactNode, useEffect, useRef, useState } from 'react';
import { type DragDropPayload, listenDragDrop } from '../bridge/commands';
import { useLocale } from '../state/settings';

export interface DropZoneProps {
  children: ReactNode;
  /** Every path of a drop, in order; which page they open on is the receiver's choice. */
  onDropPaths: (paths: string[]) => void;
  enabled: boolean;
}

/** The window's drop target, whatever page is shown: the overlay while files are over it. */
export function DropZone({ children, onDropPaths, enabled }: DropZoneProps) {
  const { t } = useLocale();
  const [dragging, setDragging] = useState(false);

  // The latest callback lives in a reference so the subscription never has to be renewed when
  // it changes; only switching drag-and-drop on or off does that.
  const latest = useRef(onDropPaths);
  useEffect(() => {
    latest.current = onDropPaths;
  });

  useEffect(() => {
    if (!enabled) return;
    let live = true;
    let unlisten: (() => void) | null = null;

    const handle = (event: DragDropPayload) => {
      if (!live) return;
      switch (event.type) {
        case 'enter':
        case 'over':
          setDragging(true);
          return;
        case 'drop':
          setDragging(false);
          if (event.paths?.length) latest.current([...event.paths]);
          return;
        default:
          setDragging(false);
      }
    };

    // The subscription may be confirmed only after this effect was torn down; such a late one
    // is ended at once. A failure to subscribe leaves dropping without effect, unreported.
    new Promise<() => void>((resolve) => resolve(listenDragDrop(handle))).then(
      (stop) => {
        if (live) unlisten = stop;
        else stop();
      },
      () => {},
    );

    return () => {
      live = false;
      setDragging(false);
      unlisten?.();
    };
  }, [enabled]);

  return (
    <Box mih="100vh" data-testid="drop-zone">
      {children}
      {enabled && dragging && (
        <Overlay
          fixed
          zIndex={1000}
          backgroundOpacity={0.55}
          blur={2}
          center
          data-testid="drop-overlay"
        >
          <Paper withBorder p="xl">
            <Stack align="center" gap={10}>
              <IconFileUpload size={40} />
              <Text size="lg" fw={600}>
                {t.dropFilePrompt}
              </Text>
            </Stack>
          </Paper>
        </Overlay>
      )}
    </Box>
  );
}
