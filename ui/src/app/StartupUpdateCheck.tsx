// The update check at start-up. Silent unless it finds an update: a start-up that fails offline
// or finds nothing new must not greet the user with a dialog.

import { useEffect, useRef, useState } from 'react';
import { ErrorDialog } from '../components/ErrorDialog';
import { UpdateDialog } from '../components/UpdateDialog';
import { fetchUpdateInfo, type UpdateInfo } from '../lib/update/fetchUpdateInfo';
import { useUpdatesAllowed } from '../lib/update/useUpdatesAllowed';
import { useLocale, useSettings } from '../state/settings';

export interface StartupUpdateCheckProps {
  /** Takes a found update; without it the component shows its own update dialog. */
  onUpdateAvailable?: (update: UpdateInfo) => void;
  /** Takes the failure to open a link from its own update dialog; else its own error dialog. */
  onError?: (text: string) => void;
}

/** Runs the start-up check once per document; render it once inside SettingsProvider. */
export function StartupUpdateCheck({ onUpdateAvailable, onError }: StartupUpdateCheckProps) {
  const { autoUpdate, isFlatpakResolved } = useSettings();
  const updatesAllowed = useUpdatesAllowed();
  const { t } = useLocale();
  // Switching the setting off during this run takes effect at the next start, not now.
  const [startupAutoUpdate] = useState(autoUpdate);
  const done = useRef(false);
  const [pending, setPending] = useState<UpdateInfo | null>(null);
  const [linkError, setLinkError] = useState<string | null>(null);

  const deliver = useRef<(update: UpdateInfo) => void>(setPending);
  useEffect(() => {
    deliver.current = onUpdateAvailable ?? setPending;
  }, [onUpdateAvailable]);

  useEffect(() => {
    if (done.current || !isFlatpakResolved) return;
    if (!startupAutoUpdate || !updatesAllowed) {
      done.current = true;
      return;
    }
    const controller = new AbortController();
    fetchUpdateInfo({ signal: controller.signal }).then(
      (info) => {
        if (controller.signal.aborted) return;
        done.current = true;
        if (info.updateAvailable) deliver.current(info);
      },
      () => {
        // A cancelled check leaves `done` cleared so the next consideration starts it again.
        if (controller.signal.aborted) return;
        done.current = true;
      },
    );
    return () => controller.abort();
  }, [startupAutoUpdate, updatesAllowed, isFlatpakResolved]);

  if (onUpdateAvailable !== undefined) return null;
  return (
    <>
      <UpdateDialog
        update={pending}
        onClose={() => setPending(null)}
        onError={onError ?? setLinkError}
      />
      {onError === undefined && (
        <ErrorDialog
          opened={linkError !== null}
          title={t.errorTitle}
          message={linkError ?? ''}
          onClose={() => setLinkError(null)}
        />
      )}
    </>
  );
}
