import { Button } from '@mantine/core';
import { useLocation } from 'react-router-dom';
import { describe, expect, it } from 'vitest';
import { useHashAlgorithms } from '../src/state/hash';
import { useLocale } from '../src/state/settings';
import { render, screen } from './render';
import { FakeStorage } from './storage';

function Probe() {
  const { t } = useLocale();
  const { hasEnabledAlgorithms } = useHashAlgorithms();
  const { pathname } = useLocation();
  return <Button>{`${t.appName} ${hasEnabledAlgorithms} ${pathname}`}</Button>;
}

describe('render', () => {
  it('wraps the kit, the router and the application providers over the given store', () => {
    const { storage } = render(<Probe />, { storage: new FakeStorage(), route: '/text' });
    expect(screen.getByRole('button', { name: 'Tarnvell true /text' })).toBeInTheDocument();
    expect(storage.writes).toEqual([]);
  });

  it('starts at the root over a fresh store when given neither', () => {
    const { storage } = render(<Probe />);
    expect(screen.getByRole('button', { name: 'Tarnvell true /' })).toBeInTheDocument();
    expect(storage.snapshot()).toEqual({});
  });
});
