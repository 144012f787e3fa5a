import { beforeEach, describe, expect, it, vi } from 'vitest';
import { type FakeCore, installFakeCore } from '../../test-utils/fakeCore';
import { act, fireEvent, render, screen } from '../../test-utils/render';
import type { HashResult } from '../bridge/commands';
import { pickVirusTotalHash, VirusTotalButton, virusTotalUrl } from './VirusTotalButton';

let core: FakeCore;

beforeEach(() => {
  core = installFakeCore();
});

const r = (type: string, hash: string): HashResult => ({ type, hash });

describe('pickVirusTotalHash', () => {
  it.each([
    ['SHA-256 first', [r('MD5', 'm'), r('SHA-1', 's1'), r('SHA-256', 's256')], 's256'],
    ['SHA-1 without SHA-256', [r('MD5', 'm'), r('SHA-1', 's1')], 's1'],
    ['MD5 as the last resort', [r('CRC32', 'c'), r('MD5', 'm')], 'm'],
    ['skipping an empty digest', [r('SHA-256', ''), r('MD5', 'm')], 'm'],
    ['nothing for a CRC only', [r('CRC32', 'c')], null],
  ])('%s', (_name, list, expected) => {
    expect(pickVirusTotalHash(list)?.hash ?? null).toBe(expected);
  });
});

describe('VirusTotalButton', () => {
  it('builds the report address from the digest as returned, percent-encoded', () => {
    expect(virusTotalUrl('AB/cd ef')).toBe('https://www.virustotal.com/gui/file/AB%2Fcd%20ef');
  });

  it('renders nothing without a usable digest', () => {
    render(<VirusTotalButton hashes={[r('CRC32', 'c')]} onError={() => {}} />);
    expect(screen.queryByTestId('virustotal-button')).toBeNull();
  });

  it('opens the report page once per click until the opener answers, and reports failures', async () => {
    const onError = vi.fn();
    render(<VirusTotalButton hashes={[r('SHA-1', 'abc123')]} onError={onError} />);
    fireEvent.click(screen.getByTestId('virustotal-button'));
    fireEvent.click(screen.getByTestId('virustotal-button'));
    expect(core.count('plugin:opener|open_url')).toBe(1);
    expect(core.last('plugin:opener|open_url').args.url).toBe(
      'https://www.virustotal.com/gui/file/abc123',
    );
    await core.fail(core.last('plugin:opener|open_url'), 'No handler for https');
    expect(onError).toHaveBeenCalledWith('No handler for https');
    await act(async () => {
      fireEvent.click(screen.getByTestId('virustotal-button'));
    });
    expect(core.count('plugin:opener|open_url')).toBe(2);
  });
});
