import { Button, Tooltip } from '@mantine/core';
import { IconExternalLink } from '@tabler/icons-react';
import { useMemo, useRef } from 'react';
import { errorText, type HashResult, openUrl } from '../bridge/commands';
import { VIRUSTOTAL_HOST } from '../config';
import { useLocale } from '../state/settings';

/** The digests the report page can be looked up by, best first. */
export const VIRUSTOTAL_PREFERENCE = ['SHA-256', 'SHA-1', 'MD5'] as const;

export function pickVirusTotalHash(hashes: readonly HashResult[] | null): HashResult | null {
  for (const type of VIRUSTOTAL_PREFERENCE) {
    const found = hashes?.find((result) => result.type === type && result.hash !== '');
    if (found) return found;
  }
  return null;
}

/** The report page of a digest, which is passed on in the case the core returned it. */
export function virusTotalUrl(hash: string): string {
  return `https://${VIRUSTOTAL_HOST}/gui/file/${encodeURIComponent(hash)}`;
}

export interface VirusTotalButtonProps {
  hashes: readonly HashResult[] | null;
  onError: (message: string) => void;
}

export function VirusTotalButton({ hashes, onError }: VirusTotalButtonProps) {
  const { t } = useLocale();
  const picked = useMemo(() => pickVirusTotalHash(hashes), [hashes]);
  const opening = useRef(false);

  if (picked === null) return null;

  const open = () => {
    if (opening.current) return;
    opening.current = true;
    // Reported even after the page was left: the failure lands in the file state and shows
    // when the user comes back.
    openUrl(virusTotalUrl(picked.hash))
      .catch((reason: unknown) => onError(errorText(reason)))
      .finally(() => {
        opening.current = false;
      });
  };

  return (
    <Tooltip label={t.openInVirusTotal} withArrow>
      <Button
        variant="default"
        rightSection={<IconExternalLink size={16} />}
        onClick={open}
        data-testid="virustotal-button"
      >
        {t.virusTotal}
      </Button>
    </Tooltip>
  );
}
