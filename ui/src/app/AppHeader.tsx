import {
  ActionIcon,
  Burger,
  Group,
  Menu,
  Title,
  Tooltip,
  useComputedColorScheme,
  useMantineColorScheme,
} from '@mantine/core';
import { IconCheck, IconLanguage, IconMoon, IconSun } from '@tabler/icons-react';
import { LANGUAGES } from '../i18n/languages';
import { useSettings } from '../state/settings';

export interface AppHeaderProps {
  navOpened: boolean;
  onToggleNav: () => void;
}

export function AppHeader({ navOpened, onToggleNav }: AppHeaderProps) {
  const { t, locale, showHeaderThemeButton, showHeaderLanguageButton, setLocale } = useSettings();
  const { setColorScheme } = useMantineColorScheme();
  // "auto" resolves through the system preference; until it can be read, light is assumed.
  const effectiveScheme = useComputedColorScheme('light');
  const isDark = effectiveScheme === 'dark';

  return (
    <Group h="100%" px="md" justify="space-between" wrap="nowrap">
      <Group gap="sm" wrap="nowrap">
        <Burger
          opened={navOpened}
          onClick={onToggleNav}
          hiddenFrom="sm"
          size="sm"
          aria-label={t.toggleNavigation}
          data-testid="nav-burger"
        />
        <Title order={4}>{t.appName}</Title>
      </Group>
      {(showHeaderThemeButton || showHeaderLanguageButton) && (
        <Group gap="xs" wrap="nowrap">
          {showHeaderThemeButton && (
            <Tooltip label={t.themeStyle} withArrow>
              <ActionIcon
                variant="default"
                size="lg"
                aria-label={t.themeStyle}
                onClick={() => setColorScheme(isDark ? 'light' : 'dark')}
                data-testid="theme-button"
                data-scheme={effectiveScheme}
              >
                {isDark ? <IconSun size={18} /> : <IconMoon size={18} />}
              </ActionIcon>
            </Tooltip>
          )}
          {showHeaderLanguageButton && (
            <Menu width={160} position="bottom-end" shadow="md">
              <Menu.Target>
                <Tooltip label={t.language} withArrow>
                  <ActionIcon
                    variant="default"
                    size="lg"
                    aria-label={t.language}
                    data-testid="language-button"
                  >
                    <IconLanguage size={18} />
                  </ActionIcon>
                </Tooltip>
              </Menu.Target>
              <Menu.Dropdown>
                {LANGUAGES.map((language) => (
                  <Menu.Item
                    key={language.code}
                    lang={language.code}
                    onClick={() => setLocale(language.code)}
                    rightSection={language.code === locale ? <IconCheck size={14} /> : undefined}
                    data-testid={`language-${language.code}`}
                  >
                    {language.label}
                  </Menu.Item>
                ))}
              </Menu.Dropdown>
            </Menu>
          )}
        </Group>
      )}
    </Group>
  );
}
