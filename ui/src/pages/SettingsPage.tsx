// Every preference in one place. The page owns none of them: each control reads its store and
// writes back on change, so there is no Save step.

import {
  Button,
  Card,
  Checkbox,
  Container,
  Divider,
  Group,
  type MantineColorScheme,
  Radio,
  Select,
  SimpleGrid,
  Stack,
  Text,
  Title,
  useMantineColorScheme,
} from '@mantine/core';
import { Fragment, type ReactNode, useState } from 'react';
import { errorText, saveFileManagerSettings } from '../bridge/commands';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { PageHeader } from '../components/PageHeader';
import { KeysSection } from '../components/signatures/KeysSection';
import { UpdateCheckDialogs } from '../components/UpdateCheckDialogs';
import { LANGUAGES } from '../i18n/languages';
import {
  ALGORITHM_GROUPS,
  ALL_ALGORITHMS,
  type AlgorithmEntry,
  type AlgorithmKey,
  CRC_ALGORITHMS,
  NON_CRYPTOGRAPHIC_ALGORITHMS,
  OTHER_ALGORITHMS,
} from '../lib/algorithms';
import { formatMessage } from '../lib/formatMessage';
import { useUpdateCheck } from '../lib/update/useUpdateCheck';
import { useUpdatesAllowed } from '../lib/update/useUpdatesAllowed';
import { useHashActions, useHashAlgorithms } from '../state/hash';
import { DEFAULT_SETTINGS, useSettings } from '../state/settings';

const LANGUAGE_OPTIONS = LANGUAGES.map(({ code, label }) => ({ value: code, label }));

const THEME_VALUES: readonly MantineColorScheme[] = ['auto', 'light', 'dark'];

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section>
      <Title order={4} mb="xs">
        {title}
      </Title>
      <Card withBorder>{children}</Card>
    </section>
  );
}

interface AlgorithmGridProps {
  algorithms: readonly AlgorithmEntry[];
  wideColumns: number;
}

function AlgorithmGrid({ algorithms, wideColumns }: AlgorithmGridProps) {
  const selection = useHashAlgorithms().algorithms;
  const { setAlgorithmEnabled } = useHashActions();
  return (
    <SimpleGrid cols={{ base: 2, sm: wideColumns }} spacing="sm">
      {algorithms.map(({ key, label }) => (
        <Checkbox
          key={key}
          label={label}
          checked={selection[key]}
          onChange={(event) => setAlgorithmEnabled(key, event.currentTarget.checked)}
          data-testid={`algorithm-${key}`}
        />
      ))}
    </SimpleGrid>
  );
}

interface FileManagerGridProps {
  chosen: readonly AlgorithmKey[];
  onChange: (key: AlgorithmKey, on: boolean) => void;
}

/** What a file's Properties in the file manager show; SHA-256 alone unless changed. */
// A file's Properties offer what the File page offers; the other tools' algorithms are for lists.
const FILE_PAGE_ALGORITHMS = ALL_ALGORITHMS.filter((entry) => entry.group !== 'other');

function FileManagerGrid({ chosen, onChange }: FileManagerGridProps) {
  return (
    <SimpleGrid cols={{ base: 2, sm: 4 }} spacing="sm">
      {FILE_PAGE_ALGORITHMS.map(({ key, label }) => (
        <Checkbox
          key={key}
          label={label}
          checked={chosen.includes(key)}
          onChange={(event) => onChange(key, event.currentTarget.checked)}
          data-testid={`file-manager-${key}`}
        />
      ))}
    </SimpleGrid>
  );
}

export default function SettingsPage() {
  const settings = useSettings();
  const { t } = settings;
  const { resetAlgorithms } = useHashActions();
  const { colorScheme, setColorScheme } = useMantineColorScheme();
  const { loading, result, error, checkUpdates, clearResult, clearError, setError } =
    useUpdateCheck();
  const [resetConfirmOpen, setResetConfirmOpen] = useState(false);
  const [fileManagerError, setFileManagerError] = useState<string | null>(null);

  const updatesAllowed = useUpdatesAllowed();

  const generalSwitches = [
    {
      key: 'autoUpdate',
      label: t.autoUpdate,
      value: settings.autoUpdate,
      set: settings.setAutoUpdate,
      shown: updatesAllowed,
    },
    {
      key: 'canDragDrop',
      label: t.dragAndDrop,
      value: settings.canDragDrop,
      set: settings.setCanDragDrop,
      shown: true,
    },
    {
      key: 'findPublishedDigest',
      label: t.findPublishedDigest,
      value: settings.findPublishedDigest,
      set: settings.setFindPublishedDigest,
      shown: true,
    },
    {
      key: 'showHeaderThemeButton',
      label: t.showHeaderThemeButton,
      value: settings.showHeaderThemeButton,
      set: settings.setShowHeaderThemeButton,
      shown: true,
    },
    {
      key: 'showHeaderLanguageButton',
      label: t.showHeaderLanguageButton,
      value: settings.showHeaderLanguageButton,
      set: settings.setShowHeaderLanguageButton,
      shown: true,
    },
    {
      key: 'showPageHeaders',
      label: t.showPageHeaders,
      value: settings.showPageHeaders,
      set: settings.setShowPageHeaders,
      shown: true,
    },
    {
      key: 'uppercaseHashes',
      label: t.uppercaseHashes,
      value: settings.uppercaseHashes,
      set: settings.setUppercaseHashes,
      shown: true,
    },
    {
      key: 'compactResults',
      label: t.compactResults,
      value: settings.compactResults,
      set: settings.setCompactResults,
      shown: true,
    },
    {
      key: 'autoCalculate',
      label: t.autoCalculate,
      value: settings.autoCalculate,
      set: settings.setAutoCalculate,
      shown: true,
    },
    {
      key: 'compareClipboard',
      label: t.compareClipboard,
      value: settings.compareClipboard,
      set: settings.setCompareClipboard,
      shown: true,
    },
  ];

  // The core writes the file managers' copy after every change; the page's own copy is kept
  // whatever happens to that one, and a failure is shown until a later write succeeds.
  const saveForFileManagers = (keys: readonly AlgorithmKey[]) => {
    saveFileManagerSettings(keys).then(
      () => setFileManagerError(null),
      (reason: unknown) => setFileManagerError(errorText(reason)),
    );
  };

  const setFileManagerAlgorithm = (key: AlgorithmKey, on: boolean) => {
    const others = settings.fileManagerAlgorithms.filter((chosen) => chosen !== key);
    const next = on ? [...others, key] : others;
    settings.setFileManagerAlgorithms(next);
    saveForFileManagers(next);
  };

  const resetAll = () => {
    settings.resetSettings();
    resetAlgorithms();
    setColorScheme('auto');
    saveForFileManagers(DEFAULT_SETTINGS.fileManagerAlgorithms);
  };

  const themeLabels: Record<string, string> = { auto: t.default, light: t.light, dark: t.dark };

  return (
    <Container size="lg" py="md">
      <PageHeader title={t.settings} subtitle={t.settingsSubtitle} />
      {updatesAllowed && (
        <UpdateCheckDialogs
          result={result}
          error={error}
          onClearResult={clearResult}
          onClearError={clearError}
          onError={setError}
        />
      )}
      <Stack gap="lg">
        <Section title={t.general}>
          <Stack gap="sm">
            {generalSwitches
              .filter(({ shown }) => shown)
              .map(({ key, label, value, set }) => (
                <Checkbox
                  key={key}
                  label={label}
                  checked={value}
                  onChange={(event) => set(event.currentTarget.checked)}
                  data-testid={`setting-${key}`}
                />
              ))}
            <Select
              mt="xs"
              label={t.language}
              data={LANGUAGE_OPTIONS}
              value={settings.locale}
              allowDeselect={false}
              onChange={(code) => {
                if (code) settings.setLocale(code);
              }}
              data-testid="language-select"
            />
          </Stack>
        </Section>

        <Section title={t.keysTitle}>
          <KeysSection />
        </Section>

        <Section title={t.cryptography}>
          <Stack gap="md">
            {ALGORITHM_GROUPS.map((group, index) => (
              <Fragment key={group.id}>
                {index > 0 && <Divider />}
                <div data-testid={`algorithm-group-${group.id}`}>
                  <Text size="xs" fw={600} c="dimmed" tt="uppercase" mb="xs">
                    {group.labelKey === undefined ? group.label : t[group.labelKey]}
                  </Text>
                  <AlgorithmGrid algorithms={group.algorithms} wideColumns={4} />
                </div>
              </Fragment>
            ))}
          </Stack>
        </Section>

        <Section title={t.cyclicRedundancyCheck}>
          <AlgorithmGrid algorithms={CRC_ALGORITHMS} wideColumns={5} />
        </Section>

        <Section title={t.nonCryptographic}>
          <AlgorithmGrid algorithms={NON_CRYPTOGRAPHIC_ALGORITHMS} wideColumns={3} />
        </Section>

        <Section title={t.otherAlgorithms}>
          <Stack gap="sm" data-testid="algorithm-group-other">
            <Text size="sm" c="dimmed">
              {t.otherAlgorithmsNote}
            </Text>
            <AlgorithmGrid algorithms={OTHER_ALGORITHMS} wideColumns={4} />
          </Stack>
        </Section>

        <Section title={t.fileManager}>
          <Stack gap="sm">
            <Text size="sm" c="dimmed">
              {t.fileManagerHint}
            </Text>
            <FileManagerGrid
              chosen={settings.fileManagerAlgorithms}
              onChange={setFileManagerAlgorithm}
            />
            {fileManagerError !== null && (
              <Text size="sm" c="red" role="alert" data-testid="file-manager-error">
                {formatMessage(t.fileManagerSaveFailed, { x: fileManagerError })}
              </Text>
            )}
          </Stack>
        </Section>

        <Section title={t.theme}>
          <Radio.Group
            label={t.themeStyle}
            value={colorScheme}
            onChange={(value) => setColorScheme(value as MantineColorScheme)}
          >
            <Group mt="xs">
              {THEME_VALUES.map((value) => (
                <Radio
                  key={value}
                  value={value}
                  label={themeLabels[value]}
                  data-testid={`theme-${value}`}
                />
              ))}
            </Group>
          </Radio.Group>
        </Section>

        <Group justify={updatesAllowed ? 'space-between' : 'flex-end'}>
          {updatesAllowed && (
            <Button
              variant="filled"
              loading={loading}
              onClick={() => void checkUpdates()}
              data-testid="check-updates"
            >
              {t.checkForUpdates}
            </Button>
          )}
          <Button
            variant="outline"
            color="red"
            onClick={() => setResetConfirmOpen(true)}
            data-testid="reset-settings"
          >
            {t.reset}
          </Button>
        </Group>
      </Stack>

      <ConfirmDialog
        opened={resetConfirmOpen}
        title={t.confirmation}
        message={t.confirmResetSettings}
        onConfirm={resetAll}
        onClose={() => setResetConfirmOpen(false)}
      />
    </Container>
  );
}
