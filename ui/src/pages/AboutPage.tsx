import { Button, Card, Container, SimpleGrid, Stack, Text } from '@mantine/core';
import { useEffect, useRef, useState } from 'react';
import { getMakerLinks, getVersion, openUrl } from '../bridge/commands';
import { ErrorDialog } from '../components/ErrorDialog';
import { PageHeader } from '../components/PageHeader';
import { formatMessage } from '../lib/formatMessage';
import { failureText } from '../lib/update/failureText';
import { FALLBACK_VERSION } from '../lib/update/fetchUpdateInfo';
import { useLocale } from '../state/settings';

export default function AboutPage() {
  const { t } = useLocale();
  const [version, setVersion] = useState(FALLBACK_VERSION);
  const [error, setError] = useState<string | null>(null);
  // Refs, not state: a second click in the same event turn must already see the first one.
  const busy = useRef(false);
  const shown = useRef(true);

  useEffect(() => {
    shown.current = true;
    getVersion().then(
      (answer) => {
        if (shown.current && typeof answer === 'string' && answer.trim() !== '') {
          setVersion(answer);
        }
      },
      // The built-in version stays on screen; a missing version is not worth a dialog.
      () => {},
    );
    return () => {
      shown.current = false;
    };
  }, []);

  // A link the build does not name has no button: it could only fail.
  const { license, website } = getMakerLinks();
  const links = [
    { url: license, label: t.license, testId: 'about-license' },
    { url: website, label: t.bramwick, testId: 'about-website' },
  ].filter(({ url }) => url !== '');

  const open = async (url: string) => {
    if (busy.current) return;
    busy.current = true;
    try {
      await openUrl(url);
    } catch (failure) {
      if (shown.current) setError(failureText(failure));
    } finally {
      busy.current = false;
    }
  };

  return (
    <Container size="lg" py="md">
      <PageHeader title={t.about} subtitle={t.aboutSubtitle} />
      <ErrorDialog
        opened={error !== null}
        title={t.errorTitle}
        fallback="errorCauseUpdateFailed"
        message={error ?? ''}
        onClose={() => setError(null)}
      />
      <Card withBorder>
        <Stack gap="md">
          <Text style={{ whiteSpace: 'pre-wrap' }} data-testid="about-version">
            {formatMessage(t.aboutMessage, { x: version })}
          </Text>
          {links.length > 0 && (
            <SimpleGrid cols={{ base: 1, sm: links.length }} spacing="sm">
              {links.map(({ url, label, testId }) => (
                <Button key={testId} fullWidth onClick={() => void open(url)} data-testid={testId}>
                  {label}
                </Button>
              ))}
            </SimpleGrid>
          )}
        </Stack>
      </Card>
    </Container>
  );
}
