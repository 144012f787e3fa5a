import type { UpdateInfo } from '../lib/update/fetchUpdateInfo';
import { useLocale } from '../state/settings';
import { ErrorDialog } from './ErrorDialog';
import { UpdateDialog } from './UpdateDialog';

export interface UpdateCheckDialogsProps {
  result: UpdateInfo | null;
  error: string | null;
  onClearResult: () => void;
  onClearError: () => void;
  onError: (text: string) => void;
}

/** Every outcome of a manual update check: the offer, no update, no build, or the failure. */
export function UpdateCheckDialogs({
  result,
  error,
  onClearResult,
  onClearError,
  onError,
}: UpdateCheckDialogsProps) {
  const { t } = useLocale();
  const noBuild = result !== null && !result.platformSupported;
  return (
    <>
      <UpdateDialog update={result} onClose={onClearResult} onError={onError} />
      <ErrorDialog
        opened={result !== null && !result.updateAvailable}
        title={noBuild ? t.noBuildAvailableTitle : t.noUpdatesTitle}
        message={noBuild ? t.noBuildAvailableMessage : t.noUpdatesMessage}
        onClose={onClearResult}
        notice
      />
      <ErrorDialog
        opened={error !== null && error !== ''}
        title={t.errorTitle}
        fallback="errorCauseUpdateFailed"
        message={error ?? ''}
        onClose={onClearError}
      />
    </>
  );
}
