import { describe, expect, it } from 'vitest';
import { nativeBridge, removeNativeBridge } from '../../test-utils/nativeBridge';
import {
  appConfig,
  createChannel,
  invoke,
  listenDragDropEvents,
  listenOpenPathsEvents,
  osInfo,
} from './native';

const LINUX = {
  platform: 'linux',
  arch: 'x86_64',
  family: 'unix',
  version: '6.1',
  type: 'Linux',
  exeExtension: '',
  eol: '\n',
};

describe('native bridge', () => {
  it('rejects commands and answers neutral values outside the application', async () => {
    removeNativeBridge();
    await expect(invoke('is_flatpak')).rejects.toThrow('The native bridge is not available');
    expect(osInfo()).toBeNull();
    expect(() => createChannel(() => {})).toThrow();
    expect(typeof listenDragDropEvents(() => {})).toBe('function');
    expect(typeof listenOpenPathsEvents(() => {})).toBe('function');
  });

  it('forwards commands, channels and events to the injected bridge', async () => {
    const native = nativeBridge();
    native.invoke.mockResolvedValue('answer');
    native.os = LINUX;
    await expect(invoke('plugin:app|version')).resolves.toBe('answer');
    expect(native.invoke).toHaveBeenCalledWith('plugin:app|version', undefined);
    const messages: unknown[] = [];
    const channel = createChannel((message) => messages.push(message));
    native.deliver(channel, { percentage: 50 });
    expect(messages).toEqual([{ percentage: 50 }]);
    const dropped: unknown[] = [];
    const stop = listenDragDropEvents((payload) => dropped.push(payload));
    native.emit('drag-drop', { type: 'drop', paths: ['/a'] });
    stop();
    native.emit('drag-drop', { type: 'drop', paths: ['/b'] });
    expect(dropped).toEqual([{ type: 'drop', paths: ['/a'] }]);
    expect(osInfo()?.arch).toBe('x86_64');
  });

  it("hears the core's word that paths wait, whatever it carries", () => {
    let heard = 0;
    listenOpenPathsEvents(() => heard++);
    nativeBridge().emit('open-paths', { count: 2 });
    expect(heard).toBe(1);
  });

  it.each([
    ['outside the application', undefined, { updateEndpoint: '', websiteUrl: '', licenseUrl: '' }],
    [
      'from the build',
      { updateEndpoint: 'https://u.example/v', websiteUrl: 'https://w.example/', licenseUrl: '' },
      { updateEndpoint: 'https://u.example/v', websiteUrl: 'https://w.example/', licenseUrl: '' },
    ],
    [
      'with anything but text read as unset',
      { updateEndpoint: 7, websiteUrl: null },
      { updateEndpoint: '', websiteUrl: '', licenseUrl: '' },
    ],
  ])("reads the program's settings %s", (_label, config, expected) => {
    if (config === undefined) removeNativeBridge();
    else nativeBridge().config = config;
    expect(appConfig()).toEqual(expected);
  });

  it('turns a synchronous throw of the bridge into a rejection', async () => {
    nativeBridge().invoke.mockImplementation(() => {
      throw new Error('boom');
    });
    await expect(invoke('is_flatpak')).rejects.toThrow('boom');
  });
});
