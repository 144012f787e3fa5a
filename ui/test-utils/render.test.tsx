import { Button } from '@mantine/core';
import { describe, expect, it, vi } from 'vitest';
import { useHashAlgorithms } from '../src/state/hash';
import { useLocale } from '../src/state/settings';
import { render, screen } from './render';
import { FakeStorage } from './storage';

vi.mock('../src/bridge/native', () => ({
  invoke: vi.fn(async () => false),
  createChannel: vi.fn(),
  listenDragDropEvents: vi.fn(() => () => {}),
  osInfo: vi.fn(() => null),
}));

function Probe() {
  const { t } = useLocale();
  const { hasEnabledAlgorithms } = useHashAlgorithms();
  return <Button>{`${t.appName} ${hasEnabledAlgorithms}`}</Button>;
}

describe('render', () => {
  it('wraps the kit and, on request, the application providers', () => {
    render(<Probe />, { providers: true, storage: new FakeStorage() });
    expect(screen.getByRole('button', { name: 'Tarnvell true' })).toBeInTheDocument();
  });
});
