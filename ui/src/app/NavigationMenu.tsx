import { Divider, NavLink, Stack, Tooltip } from '@mantine/core';
import { IconHelpCircle, IconKey } from '@tabler/icons-react';
import { type MouseEvent, useRef, useState } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { errorText, openHelpDocumentation } from '../bridge/commands';
import { useLocale } from '../state/settings';
import { type NavigationGroup, PAGES, type PageRow, pageAt } from './routes';

export interface NavigationMenuProps {
  onNavigate: () => void;
  onError: (message: string) => void;
  /** A narrow window: each entry is its icon alone, named for screen readers and in a tooltip. */
  iconsOnly?: boolean;
}

export function NavigationMenu({ onNavigate, onError, iconsOnly = false }: NavigationMenuProps) {
  const { t } = useLocale();
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const [groupOpened, setGroupOpened] = useState(true);
  const helpBusy = useRef(false);
  const shown = pageAt(pathname);

  const goTo = (row: PageRow) => (event: MouseEvent) => {
    // The entries are real links for the keyboard and screen readers; routing stays in-page.
    event.preventDefault();
    onNavigate();
    // The start path "/" already shows the start page; keep it rather than push that page's own.
    if (shown === row.id) return;
    navigate(row.path);
  };

  const openHelp = () => {
    onNavigate();
    if (helpBusy.current) return;
    helpBusy.current = true;
    openHelpDocumentation()
      .catch((reason: unknown) => onError(errorText(reason)))
      .finally(() => {
        helpBusy.current = false;
      });
  };

  // Entries folded under Cryptography have the smaller icon of a second level.
  const entries = (group: NavigationGroup, iconSize: number) =>
    PAGES.filter((row) => row.group === group).map((row: PageRow) =>
      iconsOnly ? (
        <Tooltip key={row.id} label={t[row.label]} position="right" withArrow>
          <NavLink
            href={row.path}
            aria-label={t[row.label]}
            label={null}
            leftSection={<row.icon size={20} />}
            active={shown === row.id}
            onClick={goTo(row)}
            data-testid={row.testId}
            styles={{ section: { marginInlineEnd: 0 } }}
          />
        </Tooltip>
      ) : (
        <NavLink
          key={row.id}
          href={row.path}
          label={t[row.label]}
          leftSection={<row.icon size={iconSize} />}
          active={shown === row.id}
          onClick={goTo(row)}
          data-testid={row.testId}
        />
      ),
    );

  if (iconsOnly) {
    return (
      <Stack gap="xs" data-testid="nav-icons">
        {entries('cryptography', 20)}
        <Divider />
        {entries('settings', 20)}
        <Divider />
        <Tooltip label={t.help} position="right" withArrow>
          <NavLink
            component="button"
            aria-label={t.help}
            label={null}
            leftSection={<IconHelpCircle size={20} />}
            onClick={openHelp}
            data-testid="nav-help"
            styles={{ section: { marginInlineEnd: 0 } }}
          />
        </Tooltip>
        {entries('help', 20)}
      </Stack>
    );
  }

  return (
    <Stack gap="xs">
      <NavLink
        component="button"
        label={t.cryptography}
        leftSection={<IconKey size={18} />}
        opened={groupOpened}
        onChange={setGroupOpened}
        childrenOffset={24}
        data-testid="nav-cryptography"
      >
        {entries('cryptography', 16)}
      </NavLink>
      <Divider />
      {entries('settings', 18)}
      <Divider />
      <NavLink
        component="button"
        label={t.help}
        leftSection={<IconHelpCircle size={18} />}
        onClick={openHelp}
        data-testid="nav-help"
      />
      {entries('help', 18)}
    </Stack>
  );
}
