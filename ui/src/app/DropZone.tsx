import { Box, Overlay, Paper, Stack, Text } from '@mantine/core';
import { IconFileUpload } from '@tabler/icons-react';
import { type ReactNode, useEffect, useRef, useState } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { type DragDropPayload, listenDragDrop } from '../bridge/commands';
import { useLocale } from '../state/settings';

export interface DropZoneProps {
  children: ReactNode;
  onDrop: (path: string) => void;
  /** When given, a drop hands it every path and leaves the choice of page to it. */
  onDropPaths?: (paths: string[]) => void;
  enabled: boolean;
  reRoute?: string;
}

/** Takes the first file dropped anywhere on the window, whatever page is shown. */
export function DropZone({ children, onDrop, onDropPaths, enabled, reRoute }: DropZoneProps) {
  const { t } = useLocale();
  const [dragging, setDragging] = useState(false);
  const navigate = useNavigate();
  const { pathname } = useLocation();

  // The latest callbacks live in references so the subscription never has to be renewed when
  // they change; only switching drag-and-drop on or off does that.
  const latest = useRef({ onDrop, onDropPaths, reRoute, navigate, pathname });
  useEffect(() => {
    latest.current = { onDrop, onDropPaths, reRoute, navigate, pathname };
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
        case 'drop': {
          setDragging(false);
          const first = event.paths?.[0];
          if (first === undefined) return;
          const current = latest.current;
          if (current.onDropPaths) {
            current.onDropPaths([...(event.paths ?? [])]);
            return;
          }
          current.onDrop(first);
          if (current.reRoute && current.reRoute !== current.pathname) {
            current.navigate(current.reRoute);
          }
          return;
        }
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
